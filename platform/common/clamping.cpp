// The toolkit's ranges for control geometry, scroll values and user scroll steps.
#include "platform/common/entry.h"

#include <algorithm>

namespace platform::common {

int clampControlSize(int size) {
    return std::clamp(size, 0, kMaxControlSize);
}

int clampControlOffset(int offset) {
    return std::clamp(offset, -kMaxControlOffset, kMaxControlOffset);
}

int clampScrollValue(int value) {
    return std::clamp(value, 0, kMaxScrollValue);
}

int scrolledPosition(int stored, int maximum, ScrollAction action, int thumb) {
    // Steps start from the stored position, which may lie beyond a maximum lowered since.
    long long next = stored;
    switch (action) {
    case ScrollAction::LineBack:
        next = static_cast<long long>(stored) - kScrollLineStep;
        break;
    case ScrollAction::LineForward:
        next = static_cast<long long>(stored) + kScrollLineStep;
        break;
    case ScrollAction::PageBack:
        next = static_cast<long long>(stored) - kScrollPageStep;
        break;
    case ScrollAction::PageForward:
        next = static_cast<long long>(stored) + kScrollPageStep;
        break;
    case ScrollAction::ThumbMove:
        next = thumb;
        break;
    case ScrollAction::ToStart:
        next = 0;
        break;
    case ScrollAction::ToEnd:
        next = maximum;
        break;
    }
    return static_cast<int>(std::clamp<long long>(next, 0, std::max(maximum, 0)));
}

} // namespace platform::common
