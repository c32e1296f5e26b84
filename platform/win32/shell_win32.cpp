// The shell on Win32: the user's temporary folder, writing a whole file, and opening a web
// address in the default browser. Paths and addresses arrive in UTF-8 and go to the W calls.
#include "platform/shell.h"

#include "platform/win32/file_handle.h"
#include "platform/win32/system_error_win32.h"
#include "platform/win32/utf.h"

#include <windows.h>

#include <shellapi.h>

#include <limits>

namespace {

bool isLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

namespace platform {

std::string temporaryFolder() {
    // Room for the 260 characters of a classic path, the terminating NUL included.
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        return {};
    std::wstring folder(buffer, length);
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return win32::narrow(folder);
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::wstring name = win32::widen(path);
    if (name.empty() || bytes.size() > std::numeric_limits<DWORD>::max())
        return false;
    // A link in the file's place would send the bytes wherever it points.
    if (isLink(GetFileAttributesW(name.c_str())))
        return false;
    // No sharing while it is written; FILE_FLAG_OPEN_REPARSE_POINT keeps a link made in the
    // meantime from being followed, and the check after opening refuses it.
    win32::FileHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
    if (!file) {
        win32::keepLastError("CreateFileW");
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info) || isLink(info.dwFileAttributes))
        return false;
    DWORD written = 0;
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                      &written, nullptr) ||
                           written != bytes.size())) {
        win32::keepLastError("WriteFile");
        return false;
    }
    return file.close();
}

void openWebAddress(std::string_view url) {
    // The result is not looked at: an address that cannot be opened is not reported.
    ShellExecuteW(nullptr, L"open", win32::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace platform
