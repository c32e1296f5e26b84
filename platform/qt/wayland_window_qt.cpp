// Hiding a window on a Wayland compositor until the compositor has taken it off its scene,
// and naming it to other programs (xdg-foreign), through Qt's own connection. A compositor
// does not tell clients their frame: none is counted.
#include "platform/qt/wayland_window_qt.h"

#include <QGuiApplication>
#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace platform::qt::waylandwindow {

namespace {

using std::chrono::milliseconds;

wl_display* qtDisplay() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                  : nullptr;
}

// An event queue of our own on Qt's connection, and the display as a proxy on it: requests
// made through it get their answers there, so none of Qt's event handlers runs meanwhile.
struct OwnQueue {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;

    explicit OwnQueue(wl_display* d) : display(d) {
        if (!display)
            return;
        queue = wl_display_create_queue(display);
        wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        if (queue && wrapper)
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    }
    ~OwnQueue() {
        if (wrapper)
            wl_proxy_wrapper_destroy(wrapper);
        if (queue)
            wl_event_queue_destroy(queue);
    }
    OwnQueue(const OwnQueue&) = delete;
    OwnQueue& operator=(const OwnQueue&) = delete;

    bool usable() const { return queue && wrapper; }

    // Sends what is queued and waits until the compositor has answered a sync behind it, at
    // most `patience`; true when it has.
    bool sync(milliseconds patience) {
        bool done = false;
        std::unique_ptr<wl_callback, void (*)(wl_callback*)> callback(wl_display_sync(wrapper),
                                                                      wl_callback_destroy);
        static const wl_callback_listener listener{
            [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(callback.get(), &listener, &done);
        const auto deadline = std::chrono::steady_clock::now() + patience;
        wl_display_flush(display);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // Qt's own reader may take the bytes off the socket first; then they are already
            // on our queue when it returns, and the next turn dispatches them.
            if (wl_display_dispatch_queue_pending(display, queue) < 0)
                return false;
            if (done)
                break;
            if (wl_display_prepare_read_queue(display, queue) != 0)
                continue;
            wl_display_flush(display);
            pollfd p{wl_display_get_fd(display), POLLIN, 0};
            const auto left = std::chrono::duration_cast<milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) > 0)
                wl_display_read_events(display);
            else
                wl_display_cancel_read(display);
        }
        return done;
    }
};

void syncQtConnection(milliseconds patience) {
    OwnQueue own(qtDisplay());
    if (own.usable())
        own.sync(patience);
}

void hideUntilOffScreen(QWidget* window, milliseconds patience) {
    window->hide();
    // Once the compositor has processed the unmap, the next frame it renders no longer holds
    // the window, and a screen copy is a copy of the next frame rendered after it was asked
    // for: the grab that follows cannot show the window.
    syncQtConnection(patience);
}

// The window's export, kept while the window lives: the handle names it only as long.
class Export final : public QObject {
public:
    Export(wl_proxy* exported, void (*destroy)(wl_proxy*), QObject* window)
        : QObject(window), exported_(exported), destroy_(destroy) {}
    ~Export() override { destroy_(exported_); }
    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

private:
    wl_proxy* exported_;
    void (*destroy_)(wl_proxy*);
};

constexpr milliseconds kExportPatience{2000};

// The two versions of xdg-foreign differ only in their names: the exporter's request and
// the export's one event are the same, and so is the handle they give.
struct Exporter {
    const wl_interface* interface;
    wl_proxy* (*exportToplevel)(wl_proxy* exporter, wl_surface* surface);
    void (*destroyExporter)(wl_proxy*);
    void (*destroyExported)(wl_proxy*);
    void (*listen)(wl_proxy* exported, void* data);
};

void takeHandle(void* data, const char* handle) {
    *static_cast<QString*>(data) = QString::fromUtf8(handle);
}

// The table entry of one version, from its generated functions.
template <class ExporterT, class ExportedT, class ListenerT,
          ExportedT* (*exportToplevel)(ExporterT*, wl_surface*),
          void (*destroyExporter)(ExporterT*), void (*destroyExported)(ExportedT*),
          int (*addListener)(ExportedT*, const ListenerT*, void*)>
constexpr Exporter exporterOf(const wl_interface* interface) {
    return {interface,
            [](wl_proxy* e, wl_surface* s) {
                return reinterpret_cast<wl_proxy*>(
                    exportToplevel(reinterpret_cast<ExporterT*>(e), s));
            },
            [](wl_proxy* e) { destroyExporter(reinterpret_cast<ExporterT*>(e)); },
            [](wl_proxy* x) { destroyExported(reinterpret_cast<ExportedT*>(x)); },
            [](wl_proxy* x, void* data) {
                static const ListenerT listener{
                    [](void* d, ExportedT*, const char* handle) { takeHandle(d, handle); }};
                addListener(reinterpret_cast<ExportedT*>(x), &listener, data);
            }};
}

// Version 2 first (KWin, newer mutter), then version 1 (mutter 43 offers only that).
const Exporter kExporters[] = {
    exporterOf<zxdg_exporter_v2, zxdg_exported_v2, zxdg_exported_v2_listener,
               zxdg_exporter_v2_export_toplevel, zxdg_exporter_v2_destroy, zxdg_exported_v2_destroy,
               zxdg_exported_v2_add_listener>(&zxdg_exporter_v2_interface),
    exporterOf<zxdg_exporter_v1, zxdg_exported_v1, zxdg_exported_v1_listener,
               zxdg_exporter_v1_export, zxdg_exporter_v1_destroy, zxdg_exported_v1_destroy,
               zxdg_exported_v1_add_listener>(&zxdg_exporter_v1_interface),
};

// "wayland:<handle>" of the window's surface, exported through the compositor's xdg-foreign
// (mutter and KWin offer it), so that a portal dialog can be made modal to it; empty where
// the compositor does not offer it or does not answer.
QString parentHandle(QWidget* window) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* surface = native && window->windowHandle()
                        ? static_cast<wl_surface*>(
                              native->nativeResourceForWindow("surface", window->windowHandle()))
                        : nullptr;
    OwnQueue own(qtDisplay());
    if (!surface || !own.usable())
        return {};
    // The globals offered: which versions of xdg-foreign, and their names.
    struct Offered {
        uint32_t names[std::size(kExporters)] = {};
    } offered;
    wl_registry* registry = wl_display_get_registry(own.wrapper);
    static const wl_registry_listener registryListener{
        [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
            auto* o = static_cast<Offered*>(data);
            for (size_t i = 0; i < std::size(kExporters); ++i)
                if (std::strcmp(interface, kExporters[i].interface->name) == 0)
                    o->names[i] = name;
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &registryListener, &offered);
    own.sync(kExportPatience);
    size_t chosen = 0;
    while (chosen < std::size(kExporters) && offered.names[chosen] == 0)
        ++chosen;
    if (chosen == std::size(kExporters)) {
        wl_registry_destroy(registry);
        return {};
    }
    const Exporter& kind = kExporters[chosen];
    auto* exporter = static_cast<wl_proxy*>(
        wl_registry_bind(registry, offered.names[chosen], kind.interface, 1));
    wl_registry_destroy(registry);
    QString handle;
    wl_proxy* exported = kind.exportToplevel(exporter, surface);
    kind.listen(exported, &handle);
    own.sync(kExportPatience);
    kind.destroyExporter(exporter);
    // The export outlives our queue: nothing more comes for it, but it must not point there.
    wl_proxy_set_queue(exported, nullptr);
    new Export(exported, kind.destroyExported, window);
    return handle.isEmpty() ? QString() : QStringLiteral("wayland:") + handle;
}

} // namespace

const NativeWindow* nativeWindow() {
    static const NativeWindow table{
        [](unsigned long, milliseconds) -> std::optional<FrameExtents> { return FrameExtents{}; },
        [](unsigned long) -> std::optional<FrameExtents> { return FrameExtents{}; },
        hideUntilOffScreen,
        // Qt's own thread reads the compositor's events as they come.
        [] {},
        parentHandle,
    };
    return &table;
}

} // namespace platform::qt::waylandwindow
