// The main window's life: the start-up order, the events that size and close it, and the
// right-button press that opens the menu.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/state.h"
#include "viewer/events.h"

namespace platform::common {

bool mainWindowOpen() {
    return windowState().open;
}

void openMainWindow(const WindowDescription& description) {
    loadDescription(description);
    // Centred on the primary screen; the integer division truncates toward zero, also
    // when the screen is smaller than the window.
    const Size screen = backend::primaryScreenSize();
    const Point topLeft{(screen.width - description.outerSize.width) / 2,
                        (screen.height - description.outerSize.height) / 2};
    backend::createMainWindow(description, topLeft);
    windowState().open = true;
    onWindowCreated();
    // The moved event has no handler; then the size-changed event lays out again.
    applyLayout();
    backend::showMainWindow();
}

int runEventLoop() {
    return backend::runEventLoop();
}

void onClientSizeChanged() {
    if (mainWindowOpen())
        applyLayout();
}

void onRightButtonPressed(Control c) {
    if (mainWindowOpen() && controlState(c).rightButtonOpensMenu)
        showContextMenu();
}

void onMainWindowDestroying() {
    if (!mainWindowOpen())
        return;
    releaseCaptureHotkey();
    windowState().open = false;
}

} // namespace platform::common
