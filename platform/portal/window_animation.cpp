// The desktop's window animation (window_animation.h).
#include "platform/portal/window_animation.h"

#include <algorithm>
#include <cmath>

namespace platform::portal {

namespace {

using namespace std::chrono_literals;

// GNOME's and KWin's fade of a closing window is 150 ms at normal speed; a frame or two more
// for the last one to be composed.
constexpr auto kFade = 250ms;
constexpr auto kLongest = 1000ms;

} // namespace

std::chrono::milliseconds windowAnimationAllowance(std::optional<bool> gnomeAnimations,
                                                   std::optional<double> kdeFactor) {
    if (kdeFactor) {
        if (!(*kdeFactor > 0))
            return 0ms;
        const double scaled = std::min(double(kLongest.count()), kFade.count() * *kdeFactor);
        return std::chrono::milliseconds(std::lround(scaled));
    }
    if (gnomeAnimations)
        return *gnomeAnimations ? kFade : 0ms;
    return 0ms;
}

} // namespace platform::portal
