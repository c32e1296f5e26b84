// Scroll bars: the stored position is what the program reads; the thumb shows it clamped
// into the range. Only the user's scrolling raises the position-changed event, and only
// when the position really changed.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/guard.h"
#include "platform/common/state.h"
#include "platform/window.h"

#include <algorithm>

namespace platform {

namespace {

void show(Control bar, const common::ScrollBarState& s) {
    backend::showScrollBar(bar, s.maximum, std::clamp(s.position, 0, s.maximum));
}

} // namespace

int scrollMaximum(Control bar) {
    const common::ScrollBarState* s = common::scrollBarState(bar);
    return s ? s->maximum : 0;
}

void setScrollMaximum(Control bar, int maximum) {
    common::ScrollBarState* s = common::scrollBarState(bar);
    if (!s)
        return;
    s->maximum = common::clampScrollValue(maximum);
    show(bar, *s);
}

int scrollPosition(Control bar) {
    const common::ScrollBarState* s = common::scrollBarState(bar);
    return s ? s->position : 0;
}

void setScrollPosition(Control bar, int position) {
    common::ScrollBarState* s = common::scrollBarState(bar);
    if (!s)
        return;
    s->position = common::clampScrollValue(position);
    show(bar, *s);
}

} // namespace platform

namespace platform::common {

void onUserScroll(Control bar, ScrollAction action, int thumb) noexcept {
    const bool horizontal = bar == Control::横向滚动条1;
    guarded(horizontal ? "onHorizontalScroll" : "onVerticalScroll", [&] {
        ScrollBarState* s = scrollBarState(bar);
        if (!s || !mainWindowOpen())
            return;
        const int next = scrolledPosition(s->position, s->maximum, action, thumb);
        const bool changed = next != s->position;
        s->position = next;
        show(bar, *s);
        const CoreHandlers& h = windowState().handlers;
        const auto handler = horizontal ? h.onHorizontalScroll : h.onVerticalScroll;
        if (changed && handler)
            handler();
    });
}

} // namespace platform::common
