// The last error the program met, kept for debugging: a failed system call (with the
// system's own code and text) or an exception that ended an event handler. It is never
// shown to the user and changes nothing the program does; tests read it, and with
// QUENVALE_DEBUG set in the environment each kept error is also written to stderr.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::common {

struct KeptError {
    std::string where; // the call that failed, or the event whose handler threw
    int64_t code = 0;  // the system's code (GetLastError, errno, an X error code); 0: none
    std::string text;  // the system's text for the code, or the exception's message
};

// Keeps `error` as the last error, in place of the one before.
void keepError(KeptError error) noexcept;
// errno-style codes, with the C library's text for them.
void keepErrnoError(std::string where, int code);

// The last error kept since the start or the last clearLastError.
const std::optional<KeptError>& lastError();
void clearLastError();

} // namespace platform::common
