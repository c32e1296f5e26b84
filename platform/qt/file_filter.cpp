// Converting the Windows filter string to Qt name filters.
#include "platform/qt/file_filter.h"

namespace platform::qt {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::vector<std::string> nameFilters(std::string_view windowsFilter) {
    std::vector<std::string> filters;
    if (windowsFilter.empty())
        return filters;
    const std::vector<std::string_view> parts = split(windowsFilter, '|');
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string_view name = parts[i];
        std::string patterns;
        for (std::string_view pattern : split(parts[i + 1], ';')) {
            if (pattern.empty())
                continue;
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern;
        }
        const std::string shown = "(" + patterns + ")";
        const std::string written = "(" + std::string(parts[i + 1]) + ")";
        // Qt reads the patterns from the parentheses at the end, separated by blanks.
        if (name.ends_with(shown))
            filters.emplace_back(name);
        else if (name.ends_with(written))
            filters.push_back(std::string(name.substr(0, name.size() - written.size())) + shown);
        else
            filters.push_back(std::string(name) + " " + shown);
    }
    return filters;
}

} // namespace platform::qt
