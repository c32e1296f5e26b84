// UTF-8 <-> UTF-16 for the W calls of the Win32 backend. The core keeps every text in UTF-8;
// Windows takes and gives UTF-16. Lengths are explicit, so embedded NULs survive; bytes that
// are not valid UTF-8 (or unpaired surrogates) become U+FFFD instead of failing the call.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace win32
