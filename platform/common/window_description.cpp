// Looking up a control's or a scroll bar's entry in the window description.
#include "platform/common/window_description.h"

#include <stdexcept>

namespace platform {

const ControlDescription& WindowDescription::control(Control c) const {
    for (const ControlDescription& d : controls)
        if (d.control == c)
            return d;
    throw std::out_of_range("control not described");
}

const ScrollBarDescription& WindowDescription::scrollBar(Control bar) const {
    for (const ScrollBarDescription& d : scrollBars)
        if (d.bar == bar)
            return d;
    throw std::out_of_range("scroll bar not described");
}

} // namespace platform
