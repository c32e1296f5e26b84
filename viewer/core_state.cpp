// The core's state: its storage and its reset to the values at program start.
#include "viewer/core_state.h"

namespace core {

State& state() {
    static State s;
    return s;
}

void resetState() {
    state() = State{};
}

} // namespace core

platform::MenuItemId monitorSlotItem(int32_t k) {
    if (k < 1 || k > kMonitorMenuSlotCount)
        return -1;
    return core::state().monitorMenuSlots[static_cast<std::size_t>(k - 1)].item;
}
