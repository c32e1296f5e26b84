// platform/shell.h on the Linux program: opening a web address and the save dialog 通用对话框1
// with Qt; the temporary folder and whole-file writes are the shared POSIX ones (posix/).
#include "platform/shell.h"

#include "platform/qt/file_filter.h"
#include "platform/qt/widgets_qt.h"
#include "posix/private_folder.h"
#include "posix/write_file.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace platform {

namespace {

// Qt's own save dialog, which lets the name typed name a folder that does not exist; the
// Windows dialog refuses such a path and stays open, and so does this one.
class SaveDialog final : public QFileDialog {
public:
    SaveDialog(QWidget* parent, bool pathMustExist)
        : QFileDialog(parent), pathMustExist_(pathMustExist) {}

    void accept() override {
        const QStringList files = selectedFiles();
        if (pathMustExist_ && !files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (!chosen.isDir() && !QFileInfo(chosen.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     tr("%1\nThe folder does not exist.\nCheck the path and "
                                        "try again.")
                                         .arg(chosen.absolutePath()));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool pathMustExist_;
};

} // namespace

std::string temporaryFolder() {
    return posix::privateTemporaryFolder();
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return posix::writeWholeFile(path, bytes);
}

void openWebAddress(std::string_view url) {
    // The desktop's way of opening an address (xdg-open, else $BROWSER); a failure is not
    // reported.
    QDesktopServices::openUrl(
        QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

bool showSaveDialog(SaveDialogSettings& settings) {
    SaveDialog dialog(qt::mainWidgets().window, settings.pathMustExist);
    // Qt's own dialog on every desktop: it behaves the same everywhere, keeps dispatching
    // the program's events while open, and can check the folder as above.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.overwritePrompt);

    QStringList filters;
    for (const std::string& filter : qt::nameFilters(settings.filter))
        filters << QString::fromStdString(filter);
    dialog.setNameFilters(filters);
    if (settings.filterIndex >= 1 && settings.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[settings.filterIndex - 1]);

    QString suffix = QString::fromStdString(settings.defaultExtension);
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // The last path accepted: its folder and its name.
    if (!settings.fileName.empty())
        dialog.selectFile(QString::fromStdString(settings.fileName));

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    settings.fileName = chosen.first().toStdString();
    return true;
}

} // namespace platform
