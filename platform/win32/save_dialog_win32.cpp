// The save dialog 通用对话框1 on Win32: GetSaveFileNameW, modal to the main window, with the
// filter, the default extension, the overwrite prompt, the folder that must exist, no
// read-only box, and the file name the last OK chose. The current folder may change.
#include "platform/shell.h"

#include "platform/win32/main_window_win32.h"
#include "platform/win32/save_dialog_win32.h"
#include "platform/win32/utf.h"

#include <windows.h>

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace win32 {

std::wstring dialogFilter(std::string_view filter) {
    std::wstring converted = widen(filter);
    std::replace(converted.begin(), converted.end(), L'|', L'\0');
    // One NUL ends the last pattern, a second one ends the list (std::wstring adds a third).
    converted.push_back(L'\0');
    converted.push_back(L'\0');
    return converted;
}

std::wstring dialogExtension(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    return widen(extension);
}

} // namespace win32

namespace platform {

bool showSaveDialog(SaveDialogSettings& settings) {
    // Room for long paths; the dialog refuses a longer name itself.
    constexpr size_t kPathRoom = 32768;
    std::vector<wchar_t> path(kPathRoom, L'\0');
    const std::wstring initial = win32::widen(settings.fileName);
    std::copy_n(initial.begin(), std::min(initial.size(), kPathRoom - 1), path.begin());
    const std::wstring filter = win32::dialogFilter(settings.filter);
    const std::wstring extension = win32::dialogExtension(settings.defaultExtension);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = win32::mainWindowHandle();
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = static_cast<DWORD>(std::max(settings.filterIndex, 1));
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(kPathRoom);
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = OFN_EXPLORER;
    dialog.Flags |= settings.overwritePrompt ? OFN_OVERWRITEPROMPT : 0;
    dialog.Flags |= settings.pathMustExist ? OFN_PATHMUSTEXIST : 0;
    dialog.Flags |= settings.hideReadOnly ? OFN_HIDEREADONLY : 0;
    const win32::ModalLoop modal;
    if (!GetSaveFileNameW(&dialog))
        return false; // cancelled, or the dialog failed: the settings stay as they were
    settings.fileName = win32::narrow(path.data());
    return true;
}

} // namespace platform
