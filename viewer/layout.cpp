// The layout: a computation over the client size, the mode, the selection's size and the
// stored scroll positions, written to the controls in a fixed order (the toolkit clamps,
// and the maxima are computed from the sizes read back after clamping).
#include "viewer/layout.h"

#include "capture/monitor_table.h"
#include "platform/common/scale.h"
#include "platform/window.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"

#include <climits>
#include <cmath>

using platform::Control;

namespace {

// The bars' thickness at scale 1; the layout runs on it times the display's scale.
constexpr int kBarAtScale1 = 16;

// Truncation toward zero; values beyond int are pinned (the toolkit clamps them anyway).
int truncated(double v) {
    const double t = std::trunc(v);
    if (t <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (t >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(t);
}

// Whether the client area is relatively wider than the selection by more than 1e-7:
// cw / ch - sw / sh > 1e-7 (selection height > 0). A client area without height counts
// as infinitely wide when it has width, and as not wider when it has none (0 / 0), so
// that a minimised window gives a 0 x 0 canvas without dividing by zero.
bool heightBound(platform::Size client, double aspect) {
    if (client.height == 0)
        return client.width > 0;
    return static_cast<double>(client.width) / client.height - aspect > 1e-7;
}

void hideBars() {
    platform::setControlVisible(Control::横向滚动条1, false);
    platform::setControlVisible(Control::图片框1, false);
    platform::setControlVisible(Control::纵向滚动条1, false);
}

void layOutOneToOne(platform::Size client, platform::Size selection) {
    const int bar = platform::common::scaledPixels(kBarAtScale1, platform::displayScale());
    platform::setControlVisible(Control::横向滚动条1, true);
    platform::setControlVisible(Control::图片框1, true);
    platform::setControlVisible(Control::纵向滚动条1, true);

    platform::setControlWidth(Control::画板2, selection.width);
    platform::setControlHeight(Control::画板2, selection.height);

    platform::setControlWidth(Control::横向滚动条1, client.width - bar);
    platform::setControlTop(Control::横向滚动条1, client.height - bar);
    platform::setControlLeft(Control::纵向滚动条1, client.width - bar);
    platform::setControlHeight(Control::纵向滚动条1, client.height - bar);

    // Read back: the sizes the toolkit really applied. A negative difference is stored as
    // 0 by the bar.
    platform::setScrollMaximum(Control::横向滚动条1,
                               platform::controlWidth(Control::画板2) -
                                   platform::controlWidth(Control::横向滚动条1));
    platform::setScrollMaximum(Control::纵向滚动条1,
                               platform::controlHeight(Control::画板2) -
                                   platform::controlHeight(Control::纵向滚动条1));

    // The stored positions are kept, even beyond the new maxima, until the user scrolls.
    onHorizontalScroll();
    onVerticalScroll();

    platform::setControlTop(Control::图片框1, platform::controlTop(Control::横向滚动条1));
    platform::setControlLeft(Control::图片框1, platform::controlLeft(Control::横向滚动条1) +
                                                   platform::controlWidth(Control::横向滚动条1));
}

void layOutProportional(platform::Size client, platform::Size selection) {
    hideBars();
    // The canvas is not moved: it stays where the last mode command or reset put it.
    const platform::Size canvas = proportionalCanvasSize(client, selection);
    const bool byHeight =
        selection.height != 0 && heightBound(client, static_cast<double>(selection.width) /
                                                         static_cast<double>(selection.height));
    if (byHeight) {
        platform::setControlHeight(Control::画板2, canvas.height);
        platform::setControlWidth(Control::画板2, canvas.width);
    } else {
        platform::setControlWidth(Control::画板2, canvas.width);
        platform::setControlHeight(Control::画板2, canvas.height);
    }
}

void layOutFree(platform::Size client) {
    platform::setControlWidth(Control::画板2, client.width);
    platform::setControlHeight(Control::画板2, client.height);
    hideBars();
}

} // namespace

ViewMode currentViewMode() {
    if (platform::menuChecked(menu::一比一))
        return ViewMode::OneToOne;
    if (platform::menuChecked(menu::自由调整))
        return ViewMode::Free;
    return ViewMode::Proportional;
}

platform::Size selectionSize() {
    const core::State& s = core::state();
    if (s.selectedMonitor == 0)
        return {s.monitors.desktopExtent.width(), s.monitors.desktopExtent.height()};
    const MonitorRect* m = monitorAt(s.monitors, s.selectedMonitor);
    if (!m)
        return {0, 0};
    return {m->width, m->height};
}

platform::Size proportionalCanvasSize(platform::Size client, platform::Size selection) {
    if (selection.height == 0)
        return {0, 0};
    const double aspect =
        static_cast<double>(selection.width) / static_cast<double>(selection.height);
    if (heightBound(client, aspect))
        return {truncated(static_cast<double>(client.height) * aspect), client.height};
    if (aspect == 0.0) // no width: no aspect either
        return {0, 0};
    return {client.width, truncated(static_cast<double>(client.width) / aspect)};
}

void applyLayout() {
    const platform::Size client = platform::clientSize();
    const platform::Size selection = selectionSize();
    switch (currentViewMode()) {
    case ViewMode::OneToOne:
        layOutOneToOne(client, selection);
        break;
    case ViewMode::Proportional:
        layOutProportional(client, selection);
        break;
    case ViewMode::Free:
        layOutFree(client);
        break;
    }
}

void setViewMode(ViewMode mode) {
    platform::setMenuChecked(menu::一比一, mode == ViewMode::OneToOne);
    platform::setMenuChecked(menu::自由调整, mode == ViewMode::Free);
    platform::setMenuChecked(menu::按比例调整, mode == ViewMode::Proportional);
    platform::setControlLeft(Control::画板2, 0);
    platform::setControlTop(Control::画板2, 0);
    if (mode == ViewMode::OneToOne) {
        platform::setScrollPosition(Control::横向滚动条1, 0);
        platform::setScrollPosition(Control::纵向滚动条1, 0);
    }
    applyLayout();
}

void onHorizontalScroll() {
    platform::setControlLeft(Control::画板2, -platform::scrollPosition(Control::横向滚动条1));
}

void onVerticalScroll() {
    platform::setControlTop(Control::画板2, -platform::scrollPosition(Control::纵向滚动条1));
}
