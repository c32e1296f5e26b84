// The refresh: grab, load, release the grab, draw over the whole canvas, unload; and the
// commands that choose what is refreshed and how often.
#include "viewer/refresh.h"

#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/canvas.h"
#include "platform/window.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/layout.h"

#include <cstddef>
#include <memory>
#include <utility>

using platform::Control;
using platform::Timer;

namespace {

struct PictureUnloader {
    void operator()(platform::Picture* p) const { platform::unloadPicture(p); }
};
using PictureHandle = std::unique_ptr<platform::Picture, PictureUnloader>;

// Loads the grab, lets go of its bytes before drawing (so that at most one grab is held
// beside the canvas's own image: the picture takes them over, where a backend can use the
// pixel rows as they lie, or they are released here), draws it scaled over the whole
// canvas. Bytes that are no picture, such as a failed grab, draw nothing and leave the
// canvas as it was.
void drawGrab(BmpImage grab) {
    const PictureHandle picture(platform::loadPicture(std::move(grab)));
    BmpImage().swap(grab);
    if (!picture)
        return;
    const int width = platform::controlWidth(Control::画板2);
    const int height = platform::controlHeight(Control::画板2);
    // Looked up at each draw: the display's depth may have changed since the last one.
    const platform::ScaleFilter filter =
        displayBitCount() > 16 ? platform::ScaleFilter::Smooth : platform::ScaleFilter::Nearest;
    platform::drawPicture(picture.get(), 0, 0, width, height, filter);
}

// Scroll bar maxima for the canvas size just written, from the sizes read back.
void setScrollMaximaForCanvas() {
    platform::setScrollMaximum(Control::横向滚动条1,
                               platform::controlWidth(Control::画板2) -
                                   platform::controlWidth(Control::横向滚动条1));
    platform::setScrollMaximum(Control::纵向滚动条1,
                               platform::controlHeight(Control::画板2) -
                                   platform::controlHeight(Control::纵向滚动条1));
}

void scrollToOrigin() {
    platform::setScrollPosition(Control::横向滚动条1, 0);
    platform::setScrollPosition(Control::纵向滚动条1, 0);
    platform::setControlTop(Control::画板2, 0);
    platform::setControlLeft(Control::画板2, 0);
}

void stopBothTimers() {
    platform::setTimerPeriod(Timer::时钟1, 0);
    platform::setTimerPeriod(Timer::时钟2, 0);
}

} // namespace

void refreshMonitor() {
    const core::State& s = core::state();
    const MonitorRect* monitor = monitorAt(s.monitors, s.selectedMonitor);
    if (!monitor)
        return;
    drawGrab(grabMonitor(*monitor));
}

void refreshDesktop() {
    drawGrab(grabDesktop(core::state().monitors.desktopExtent));
}

void manualRefresh() {
    platform::processPendingEvents();
    if (core::state().selectedMonitor == 0)
        refreshDesktop();
    else
        refreshMonitor();
}

void startRefresh() {
    platform::setMenuChecked(menu::暂停, false);
    platform::setMenuChecked(menu::开始, true);
    // Setting the period the timer already has keeps its phase: no restart.
    const core::State& s = core::state();
    if (s.selectedMonitor == 0) {
        platform::setTimerPeriod(Timer::时钟1, 0);
        platform::setTimerPeriod(Timer::时钟2, s.refreshPeriodMs);
    } else {
        platform::setTimerPeriod(Timer::时钟2, 0);
        platform::setTimerPeriod(Timer::时钟1, s.refreshPeriodMs);
    }
}

void pauseRefresh() {
    platform::setMenuChecked(menu::暂停, true);
    platform::setMenuChecked(menu::开始, false);
    stopBothTimers();
}

void setRefreshPeriod(int32_t milliseconds) {
    // Only the check mark and the stored period: a running timer keeps its rhythm until
    // "开始" is chosen again.
    for (std::size_t row = 0; row < menu::kRowCount; ++row)
        if (menu::kRows[row].action == menu::Action::SetRefreshPeriod)
            platform::setMenuChecked(menu::idOfRow(row), menu::kRows[row].value == milliseconds);
    core::state().refreshPeriodMs = milliseconds;
}

void showAllMonitors() {
    core::state().selectedMonitor = 0;
    platform::setMenuChecked(menu::全部显示, true);
    for (int32_t i = 1; i <= kMonitorMenuSlotCount; ++i)
        platform::setMenuChecked(monitorSlotItem(i), false);
    // The desktop's own size, also when monitors lie left of or above the primary one.
    const DesktopExtent& desktop = core::state().monitors.desktopExtent;
    platform::setControlWidth(Control::画板2, desktop.width());
    platform::setControlHeight(Control::画板2, desktop.height());
    setScrollMaximaForCanvas();
    // Only the desktop timer is restarted with its old period: a monitor refresh running
    // before no longer fits the selection.
    const int period = platform::timerPeriod(Timer::时钟2);
    stopBothTimers();
    scrollToOrigin();
    applyLayout();
    platform::setTimerPeriod(Timer::时钟2, period);
}

void selectMonitor(int32_t n) {
    core::state().selectedMonitor = n;
    platform::setMenuChecked(menu::全部显示, false);
    for (int32_t i = 1; i <= kMonitorMenuSlotCount; ++i)
        platform::setMenuChecked(monitorSlotItem(i), i == n);
    const MonitorRect* monitor = monitorAt(core::state().monitors, n);
    platform::setControlWidth(Control::画板2, monitor ? monitor->width : 0);
    platform::setControlHeight(Control::画板2, monitor ? monitor->height : 0);
    setScrollMaximaForCanvas();
    resetView();
}

void resetView() {
    const int period = platform::timerPeriod(Timer::时钟1);
    stopBothTimers();
    scrollToOrigin();
    applyLayout();
    platform::setTimerPeriod(Timer::时钟1, period);
}

void onTimerTick(Timer timer) {
    platform::processPendingEvents();
    if (timer == Timer::时钟1)
        refreshMonitor();
    else
        refreshDesktop();
}
