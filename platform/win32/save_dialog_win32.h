// The save dialog's settings in the forms GetSaveFileNameW takes. Internal to platform/win32.
#pragma once

#include <string>
#include <string_view>

namespace win32 {

// "name|pattern|name|pattern" -> "name\0pattern\0name\0pattern\0\0".
std::wstring dialogFilter(std::string_view filter);
// ".jpg" -> "jpg": the dialog wants the extension without its dot.
std::wstring dialogExtension(std::string_view extension);

} // namespace win32
