// The guard around every event entry point: the toolkits call these from their C callbacks
// and event loops, whose frames no C++ exception may unwind. An exception that escapes a
// handler ends that event's handling there, is kept as the last error, and the program
// goes on with the next event.
#pragma once

#include "platform/common/last_error.h"

#include <exception>

namespace platform::common {

// Keeps what a handler threw; with no memory left even for its text, the error is lost,
// not the program.
inline void keepThrown(const char* event, const char* text) noexcept {
    try {
        keepError({event, 0, text});
    } catch (...) {
    }
}

template <typename Body> void guarded(const char* event, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        keepThrown(event, e.what());
    } catch (...) {
        keepThrown(event, "an exception that is no std::exception");
    }
}

} // namespace platform::common
