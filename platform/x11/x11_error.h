// Keeping an X error as the last error (platform/common/last_error.h): its code, with the
// core protocol's name for it, and the request that failed. For debugging only: the caller
// still turns the failure into the result its own caller expects.
#pragma once

#include <xcb/xcb.h>

namespace platform::x11 {

// Does nothing for a null error.
void keepXError(const char* where, const xcb_generic_error_t* error);

} // namespace platform::x11
