// GetLastError's code with FormatMessageW's text for it, kept as the last error.
#include "platform/win32/system_error_win32.h"

#include "platform/common/last_error.h"
#include "platform/win32/utf.h"

#include <windows.h>

#include <string>

namespace win32 {

namespace {

std::string systemText(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || !buffer)
        return "no text for this code";
    std::wstring text(buffer, length);
    LocalFree(buffer);
    // The system's texts end with a line break.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return narrow(text);
}

} // namespace

void keepLastError(const char* where) {
    const DWORD code = GetLastError();
    platform::common::keepError({where, static_cast<int64_t>(code), systemText(code)});
}

} // namespace win32
