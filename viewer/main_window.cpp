// The main window's description and start-up, and the handler that opens the menu.
#include "viewer/main_window.h"

#include "capture/monitor_table.h"
#include "platform/common/entry.h"
#include "platform/window.h"
#include "viewer/capture_hotkey.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/layout.h"
#include "viewer/menu_actions.h"
#include "viewer/refresh.h"

using platform::Control;
using platform::ControlKind;

namespace {

platform::WindowDescription describeMainWindow() {
    platform::WindowDescription d;
    d.title = kTitleWithHotkeyJ;
    d.outerSize = {822, 676};
    d.background = {0xC0C0C0, false};

    const platform::Fill white{0xFFFFFF, false};
    const platform::Fill buttonFace{0, true};
    // control, kind, parent, left, top, width, height, visible, border, background, menu
    d.controls = {
        {Control::画板2, ControlKind::Canvas, {}, 0, 0, 560, 512, true, false, white, true},
        {Control::标签1, ControlKind::Label, Control::画板2, 144, 200, 408, 56, true, false, white,
         true},
        {Control::横向滚动条1,
         ControlKind::HorizontalScrollBar,
         {},
         0,
         632,
         800,
         16,
         true,
         false,
         white,
         false},
        {Control::纵向滚动条1,
         ControlKind::VerticalScrollBar,
         {},
         800,
         0,
         16,
         648,
         true,
         false,
         white,
         false},
        {Control::图片框1,
         ControlKind::PictureBox,
         {},
         472,
         544,
         40,
         40,
         true,
         false,
         buttonFace,
         false},
    };
    // The canvas lies beneath the bars and the corner box, so that they stay visible when
    // the canvas is larger than the client area.
    d.stackingFromTop = {Control::图片框1, Control::横向滚动条1, Control::纵向滚动条1,
                         Control::画板2};

    d.label.text = kHintWithHotkeyJ;
    d.label.textRgb = 0xFF0000;
    d.label.bold = true;
    d.label.characterPixelHeight = 21;
    d.label.characterSet = 134; // GB2312
    d.label.wordWrap = true;
    d.label.alignLeft = true;

    for (Control bar : {Control::横向滚动条1, Control::纵向滚动条1})
        d.scrollBars.push_back({bar, 0, 100, 10, 1, 0, true});
    d.timers = {{platform::Timer::时钟1, 0}, {platform::Timer::时钟2, 0}};

    d.saveDialog.parent = Control::画板2;
    d.saveDialog.filter = "JPG图片(*.jpg)|*.jpg|BMP图片(*.bmp)|*.bmp|PNG图片(*.png)|*.png";
    d.saveDialog.filterIndex = 1;
    d.saveDialog.defaultExtension = ".jpg";
    d.saveDialog.overwritePrompt = true;
    d.saveDialog.pathMustExist = true;
    d.saveDialog.createPrompt = false;
    d.saveDialog.keepCurrentDirectory = false;

    d.menu = buildContextMenu();
    return d;
}

// Enumeration callback: the item of the monitor just counted becomes visible. A monitor
// beyond the tenth has no slot and so no item: it cannot be selected.
void showMonitorItem(int32_t count) {
    const platform::MenuItemId item = monitorSlotItem(count);
    if (item >= 0)
        platform::setMenuVisible(item, true);
}

// The core's handler of each event of the main window, its controls and its menu.
constexpr platform::common::CoreHandlers kHandlers{
    .onWindowCreated = onWindowCreated,
    .applyLayout = applyLayout,
    .showContextMenu = showContextMenu,
    .onMenuItemChosen = onMenuItemChosen,
    .onTimerTick = onTimerTick,
    .onCaptureHotkey = onCaptureHotkey,
    .releaseCaptureHotkey = releaseCaptureHotkey,
    .onHotkeyRebound = onHotkeyRebound,
    .onHotkeyRefused = onHotkeyRefused,
    .onHorizontalScroll = onHorizontalScroll,
    .onVerticalScroll = onVerticalScroll,
};

} // namespace

const platform::WindowDescription& mainWindowDescription() {
    static const platform::WindowDescription description = describeMainWindow();
    return description;
}

void startViewer() {
    core::resetState();
    platform::common::openMainWindow(mainWindowDescription(), kHandlers);
}

int runViewer() {
    startViewer();
    return platform::common::runEventLoop();
}

void onWindowCreated() {
    core::State& s = core::state();
    for (int k = 1; k <= kMonitorMenuSlotCount; ++k)
        s.monitorMenuSlots[static_cast<std::size_t>(k - 1)] = {OwnerWindow::Main,
                                                               menu::显示器1 + k - 1};
    enumerateMonitors(s.monitors, showMonitorItem);
    s.refreshPeriodMs = menu::kInitialRefreshPeriodMs;
    platform::setMenuChecked(menu::全部显示, true);
    platform::setMenuChecked(menu::一比一, true);
    s.selectedMonitor = 0;
    applyLayout();
    registerCaptureHotkey();
}

void showContextMenu() {
    platform::setControlVisible(Control::标签1, false);
    const platform::Point pointer = platform::cursorPosition();
    platform::popupContextMenu({pointer.x + 3, pointer.y + 3});
}
