// The core protocol's error names, for the kept last error.
#include "platform/x11/x11_error.h"

#include "platform/common/last_error.h"

#include <string>

namespace platform::x11 {

namespace {

// The core errors 1 ... 17, in code order; extensions' own errors come above them.
constexpr const char* kCoreErrors[] = {
    "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",           "BadCursor",
    "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",          "BadColor",
    "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation",
};

std::string describe(const xcb_generic_error_t& e) {
    const int code = e.error_code;
    const int count = static_cast<int>(sizeof kCoreErrors / sizeof kCoreErrors[0]);
    std::string text = code >= 1 && code <= count ? kCoreErrors[code - 1]
                                                  : "extension error " + std::to_string(code);
    return text + " (request " + std::to_string(e.major_code) + "." + std::to_string(e.minor_code) +
           ")";
}

} // namespace

void keepXError(const char* where, const xcb_generic_error_t* error) {
    if (error)
        common::keepError({where, error->error_code, describe(*error)});
}

} // namespace platform::x11
