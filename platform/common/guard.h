// The guard around every event entry point: the toolkits call these from their C callbacks
// and event loops, whose frames no C++ exception may unwind. An exception that escapes a
// handler ends that event's handling there, is kept as the last error, and the program
// goes on with the next event.
#pragma once

#include "platform/common/last_error.h"

#include <exception>

namespace platform::common {

template <typename Body> void guarded(const char* event, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        try {
            keepError({event, 0, e.what()});
        } catch (...) { // no memory left even for the text: the error is lost, not the program
        }
    } catch (...) {
        try {
            keepError({event, 0, "an exception that is no std::exception"});
        } catch (...) {
        }
    }
}

} // namespace platform::common
