// The main window's life: the start-up order, the events that size and close it, and the
// right-button press that opens the menu.
#include "platform/common/backend.h"
#include "platform/common/entry.h"
#include "platform/common/guard.h"
#include "platform/common/scale.h"
#include "platform/common/state.h"

namespace platform::common {

namespace {

// A handler of the start-up, guarded like an event: the window is shown all the same.
void runStartupHandler(const char* name, void (*handler)()) {
    if (handler)
        guarded(name, handler);
}

} // namespace

bool mainWindowOpen() {
    return windowState().open;
}

void openMainWindow(const WindowDescription& unscaled, const CoreHandlers& handlers) {
    // The window opens on the primary screen: its furniture takes that screen's scale.
    const double scale = backend::primaryScreenScale();
    loadDescription(unscaled, scale);
    const WindowDescription description = scaledDescription(unscaled, windowState().scale);
    // Centred on the primary screen; the integer division truncates toward zero, also
    // when the screen is smaller than the window.
    const Size screen = backend::primaryScreenSize();
    const Point topLeft{(screen.width - description.outerSize.width) / 2,
                        (screen.height - description.outerSize.height) / 2};
    backend::createMainWindow(description, topLeft);
    windowState().handlers = handlers;
    windowState().open = true;
    runStartupHandler("onWindowCreated", handlers.onWindowCreated);
    // The moved event has no handler; then the size-changed event lays out again.
    runStartupHandler("applyLayout", handlers.applyLayout);
    backend::showMainWindow();
}

int runEventLoop() {
    return backend::runEventLoop();
}

void onClientSizeChanged() noexcept {
    guarded("applyLayout", [] {
        const auto handler = windowState().handlers.applyLayout;
        if (mainWindowOpen() && handler)
            handler();
    });
}

void onDisplayScaleChanged(double scale) noexcept {
    guarded("rescaleWindow", [scale] {
        if (mainWindowOpen())
            rescaleWindow(scale);
    });
}

void onRightButtonPressed(Control c) noexcept {
    guarded("showContextMenu", [c] {
        const auto handler = windowState().handlers.showContextMenu;
        if (mainWindowOpen() && handler && controlState(c).rightButtonOpensMenu)
            handler();
    });
}

void onMainWindowDestroying() noexcept {
    if (!mainWindowOpen())
        return;
    const auto handler = windowState().handlers.releaseCaptureHotkey;
    if (handler)
        guarded("releaseCaptureHotkey", handler);
    // Nothing of the core is called any more: events still queued are dropped.
    windowState().open = false;
    windowState().handlers = {};
}

} // namespace platform::common
