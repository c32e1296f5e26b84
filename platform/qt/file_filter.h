// The save dialog's file-type filter, converted from the Windows form the program uses
// ("name|pattern|name|pattern", patterns separated by ';') to the name filters of a
// QFileDialog ("name (pattern pattern)").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::qt {

// One name filter per pair. A name that already ends in its patterns in parentheses
// ("JPG图片(*.jpg)") keeps them there, written Qt's way; any other name gets " (patterns)"
// appended. A last name without a pattern is dropped, as the Windows dialog ignores it.
std::vector<std::string> nameFilters(std::string_view windowsFilter);

} // namespace platform::qt
