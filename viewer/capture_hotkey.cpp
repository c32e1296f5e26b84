// Registering, handling and releasing the capture hotkey.
#include "viewer/capture_hotkey.h"

#include "platform/hotkey.h"
#include "platform/window.h"
#include "viewer/core_state.h"
#include "viewer/refresh.h"

using platform::Control;

namespace {

constexpr uint32_t kCtrlAlt = platform::kModControl | platform::kModAlt;

} // namespace

void registerCaptureHotkey() {
    int32_t& hotkeyId = core::state().hotkeyId;
    hotkeyId = platform::registerHotkey(kCtrlAlt, kKeyJ);
    if (hotkeyId != 0)
        return;
    hotkeyId = platform::registerHotkey(kCtrlAlt, kKeyL);
    // The texts name L even when L failed too: only the title loses the hint below.
    platform::setWindowTitle(kTitleWithHotkeyL);
    platform::setLabelText(kHintWithHotkeyL);
    if (hotkeyId == 0) {
        platform::showMessageBox(kHotkeyFailedMessage, platform::MessageIcon::Error);
        platform::setWindowTitle(kTitleWithoutHotkey);
    }
}

void onCaptureHotkey(int32_t, int32_t) {
    pauseRefresh();
    platform::setControlVisible(Control::标签1, false);
    platform::hideMainWindow();
    // Processes pending events first, so the desktop under the vanished window has been
    // repainted before the grab; a further press waiting then runs its own whole sequence.
    manualRefresh();
    platform::setScrollPosition(Control::横向滚动条1, 0);
    platform::setScrollPosition(Control::纵向滚动条1, 0);
    platform::setControlTop(Control::画板2, 0);
    platform::setControlLeft(Control::画板2, 0);
    platform::showMainWindow();
}

void releaseCaptureHotkey() {
    platform::releaseHotkey(core::state().hotkeyId);
}
