// Text conversion through MultiByteToWideChar / WideCharToMultiByte with CP_UTF8.
#include "platform/win32/utf.h"

#include <windows.h>

#include <limits>

namespace win32 {

// Flags of 0 let malformed UTF-8 through as U+FFFD instead of failing, so an empty result means
// empty, oversized or unconvertible input.
std::wstring widen(std::string_view utf8) {
    // The conversion functions count in int; a longer text is no text of this program.
    if (utf8.empty() || utf8.size() > size_t(std::numeric_limits<int>::max()))
        return {};
    const int size = static_cast<int>(utf8.size());
    // With no output buffer the call only measures. Passing the length means the view needs no
    // terminating NUL and none is counted: the two bytes C3 A9 give 1.
    const int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring out(static_cast<size_t>(needed), L'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), needed);
    out.resize(static_cast<size_t>(written > 0 ? written : 0));
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > size_t(std::numeric_limits<int>::max()))
        return {};
    const int size = static_cast<int>(utf16.size());
    // CP_UTF8 requires the last two arguments to be null, or the call fails. One unit can need
    // three bytes: U+20AC gives 3.
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string out(static_cast<size_t>(needed), '\0');
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), needed, nullptr, nullptr);
    // A failed second pass yields an empty string, not a run of NULs.
    out.resize(static_cast<size_t>(written > 0 ? written : 0));
    return out;
}

} // namespace win32
