// Timers with the period semantics the refresh relies on: a negative period is 0, 0 stops,
// the same period again keeps the running timer's phase, any other period restarts it.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/guard.h"
#include "platform/common/state.h"
#include "platform/window.h"

namespace platform {

int timerPeriod(Timer t) {
    return common::windowState().timerPeriods[static_cast<int>(t)];
}

void setTimerPeriod(Timer t, int milliseconds) {
    if (milliseconds < 0)
        milliseconds = 0;
    int& period = common::windowState().timerPeriods[static_cast<int>(t)];
    if (milliseconds == period)
        return;
    period = milliseconds;
    if (period == 0)
        backend::stopNativeTimer(t);
    else
        backend::startNativeTimer(t, period);
}

} // namespace platform

namespace platform::common {

void onNativeTimerTick(Timer t) noexcept {
    guarded("onTimerTick", [t] {
        // A tick already queued when the timer was stopped must not refresh.
        const auto handler = windowState().handlers.onTimerTick;
        if (mainWindowOpen() && handler && timerPeriod(t) != 0)
            handler(t);
    });
}

} // namespace platform::common
