// Keeping the calling thread's last Win32 error as the program's last error
// (platform/common/last_error.h): GetLastError's code and the system's text for it. For
// debugging only: the caller still turns the failure into the result its own caller expects.
#pragma once

namespace win32 {

// Call right after the failed call, before anything else can change GetLastError.
void keepLastError(const char* where);

} // namespace win32
