// Hiding a window on a Wayland compositor until the compositor has taken it off its scene,
// through Qt's own connection. A compositor does not tell clients their frame: none is
// counted.
#include "platform/qt/wayland_window_qt.h"

#include <QGuiApplication>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <memory>

namespace platform::qt::waylandwindow {

namespace {

using std::chrono::milliseconds;

wl_display* qtDisplay() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
}

// Sends what Qt has queued (the unmap of a hidden window) and waits until the compositor has
// answered a sync behind it, at most `patience`. The answer is read on a queue of our own,
// so none of Qt's event handlers runs here.
void syncQtConnection(milliseconds patience) {
    wl_display* display = qtDisplay();
    if (!display)
        return;
    struct Queue {
        wl_event_queue* queue;
        ~Queue() { wl_event_queue_destroy(queue); }
    } queue{wl_display_create_queue(display)};
    struct Wrapper {
        void* proxy;
        ~Wrapper() { wl_proxy_wrapper_destroy(proxy); }
    } wrapper{wl_proxy_create_wrapper(display)};
    if (!queue.queue || !wrapper.proxy)
        return;
    wl_proxy_set_queue(static_cast<wl_proxy*>(wrapper.proxy), queue.queue);
    bool done = false;
    std::unique_ptr<wl_callback, void (*)(wl_callback*)> callback(
        wl_display_sync(static_cast<wl_display*>(wrapper.proxy)), wl_callback_destroy);
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback.get(), &listener, &done);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    wl_display_flush(display);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // Qt's own reader may take the bytes off the socket first; then they are already
        // on our queue when it returns, and the next turn dispatches them.
        if (wl_display_dispatch_queue_pending(display, queue.queue) < 0)
            return;
        if (done)
            break;
        if (wl_display_prepare_read_queue(display, queue.queue) != 0)
            continue;
        wl_display_flush(display);
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) > 0)
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
    }
}

void hideUntilOffScreen(QWidget* window, milliseconds patience) {
    window->hide();
    // Once the compositor has processed the unmap, the next frame it renders no longer holds
    // the window, and a screen copy is a copy of the next frame rendered after it was asked
    // for: the grab that follows cannot show the window.
    syncQtConnection(patience);
}

} // namespace

const NativeWindow* nativeWindow() {
    static const NativeWindow table{
        [](unsigned long, milliseconds) -> std::optional<FrameExtents> { return FrameExtents{}; },
        [](unsigned long) -> std::optional<FrameExtents> { return FrameExtents{}; },
        hideUntilOffScreen,
        // Qt's own thread reads the compositor's events as they come.
        [] {},
    };
    return &table;
}

} // namespace platform::qt::waylandwindow
