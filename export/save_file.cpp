// "保存到文件": the canvas picture, taken before the save dialog opens, goes through the
// intermediate BMP file in the temporary folder to the image-file converter, which writes
// the file the user chose in the format its extension names.
#include "export/save_file.h"

#include "export/export.h"
#include "imageconv/imageconv.h"
#include "platform/canvas.h"
#include "platform/shell.h"
#include "platform/window.h"

#include <cstdint>
#include <vector>

namespace {

constexpr const char* kFilter = "JPG图片(*.jpg)|*.jpg|BMP图片(*.bmp)|*.bmp|PNG图片(*.png)|*.png";
constexpr const char* kIntermediateName = "dorrimcap.bmp";
// When the temporary folder cannot be named the file goes to the root of the current drive.
// A leading "/" means exactly that on Windows (the drive of the current folder) and is the
// root on Linux, so one spelling serves both.
const std::string kRootFolder = "/";

struct SaveOutcome {
    bool saved = false;
    int code = 0; // what the failure message shows
};

// Converts the intermediate file into the chosen file. Each format shifts the converter's
// failure result into its own range (+10 BMP, +100 PNG) so the user's code tells which
// converter failed; an extension that names no format converts nothing and fails with 0.
SaveOutcome convertChosenFile(const std::string& intermediate, const std::string& chosen) {
    const std::string_view extension = chosenExtension(chosen);
    int result = 0;
    int shift = 0;
    if (extension == "jpg") {
        result = imageconv::convertToJpeg(intermediate, chosen, /*grayscale=*/false,
                                          /*quality=*/100, /*optimize=*/true,
                                          /*smoothing=*/0);
    } else if (extension == "bmp") {
        result = imageconv::convertToBmp(intermediate, chosen);
        shift = 10;
    } else if (extension == "png") {
        result = imageconv::convertToPng(intermediate, chosen, /*bitDepth=*/24);
        shift = 100;
    } else {
        return {false, 0};
    }
    if (result == imageconv::kOk)
        return {true, 0};
    return {false, result + shift};
}

} // namespace

std::string_view chosenExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return path;
    return path.substr(dot + 1);
}

void saveToFile(std::string& rememberedPath) {
    // Taken first: timer ticks redraw the canvas while the dialog is open, and the user
    // saves what was on show when the command was chosen.
    const std::vector<uint8_t> picture = platform::takeCanvasPicture();

    platform::SaveDialogSettings dialog;
    dialog.filter = kFilter;
    dialog.filterIndex = 1;
    dialog.defaultExtension = ".jpg";
    dialog.fileName = rememberedPath;
    dialog.overwritePrompt = true;
    dialog.pathMustExist = true;
    dialog.hideReadOnly = true;
    if (!platform::showSaveDialog(dialog))
        return;
    rememberedPath = dialog.fileName;

    const std::string folder = platform::temporaryFolder();
    const std::string intermediate = (folder.empty() ? kRootFolder : folder) + kIntermediateName;
    // Not checked: the converter reads whatever file of that name exists and reports a
    // missing or unreadable one itself.
    platform::writeWholeFile(intermediate, picture);

    const SaveOutcome outcome = convertChosenFile(intermediate, dialog.fileName);
    if (outcome.saved)
        platform::showMessageBox("图片保存成功", platform::MessageIcon::Information);
    else
        platform::showMessageBox("图片保存失败,错误信息: " + std::to_string(outcome.code),
                                 platform::MessageIcon::Information);
}

void saveToFile() {
    // The dialog remembers the last path accepted in this run, and nothing longer.
    static std::string rememberedPath;
    saveToFile(rememberedPath);
}
