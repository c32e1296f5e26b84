// The wlroots capture provider (screen_wayland.h): one connection of our own, the outputs
// with their xdg-output geometry, the protocol that copies them, and each grab's copies
// placed into the block.
#include "platform/wayland/screen_wayland.h"

#include "capture/bitmap_info.h"
#include "platform/pixels/block_compose.h"
#include "platform/wayland/output_geometry.h"
#include "platform/wayland/wayland_connection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::wayland {

namespace {

using pixels::PlacedBuffer;

// Connects once, builds the table of outputs from registry events, chooses a copy protocol, and
// then serves monitor rectangles and screen copies from the kept connection. connect() fills a
// Connection through listeners that run while roundTrip() dispatches events, then stores it in
// this function-local static, which the provider's functions read. It has to come first: without a
// stored connection the monitor list is empty and copyScreenArea() returns false. A grab runs from
// copyScreenArea() through the protocol's copyOutputs to composeIntoBlock().
std::unique_ptr<Connection>& connection() {
    static std::unique_ptr<Connection> c;
    return c;
}

// Empty until connect() has finished once. Failures are remembered too, so an unreachable
// compositor is not tried again.
std::optional<ConnectResult>& connectResult() {
    static std::optional<ConnectResult> r;
    return r;
}

// --- the outputs' descriptions

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    auto* o = static_cast<Output*>(data);
    // Held apart from logicalX and logicalY: connect() copies it there only if no xdg-output
    // position arrived.
    o->geometryX = x;
    o->geometryY = y;
    o->geometry.transform = transform;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* o = static_cast<Output*>(data);
    // An output may announce several modes; without this test a mode that is not in use could
    // overwrite the size.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->geometry.pixelWidth = width;
        o->geometry.pixelHeight = height;
    }
}
// The empty handlers have to exist: libwayland aborts when an event arrives whose listener entry
// is null.
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone,
                                         outputScale,    outputName, outputDescription};

void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->geometry.logicalX = x;
    o->geometry.logicalY = y;
    // Tells a reported position of (0, 0) from one that never came, since both leave zeros in the
    // geometry.
    o->logicalKnown = true;
}
void xdgSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void*, zxdg_output_v1*, const char*) {}
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener{xdgPosition, xdgSize, xdgDone, xdgName,
                                                 xdgDescription};

void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                    uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    const std::string_view i(interface);
    if (i == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        o->globalName = name;
        // Binding a version above the announced one is a protocol error, hence the min.
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        // The listener keeps this raw pointer. It stays valid when the vector grows, because only
        // the unique_ptr moves, not the Output it owns.
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        c->outputs.push_back(std::move(o));
    } else if (i == wl_shm_interface.name) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (i == zxdg_output_manager_v1_interface.name) {
        c->xdgOutputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    } else if (i == ext_image_copy_capture_manager_v1_interface.name) {
        c->imageCopies = static_cast<ext_image_copy_capture_manager_v1*>(
            wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1));
    } else if (i == ext_output_image_capture_source_manager_v1_interface.name) {
        c->outputSources =
            static_cast<ext_output_image_capture_source_manager_v1*>(wl_registry_bind(
                registry, name, &ext_output_image_capture_source_manager_v1_interface, 1));
    } else if (i == zwlr_screencopy_manager_v1_interface.name) {
        c->screencopyVersion = std::min(version, 3u);
        c->screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, c->screencopyVersion));
    }
}
// The table is built once (monitors added or removed later are noticed at the next start).
void registryGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{registryGlobal, registryGlobalRemove};

// The compositor answers a sync after handling the requests sent before it, so once the callback
// fires, the events those requests caused have been dispatched as well. False after kSetupPatience
// or on a broken connection.
bool roundTrip(wl_display* display) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    const bool ok = dispatchUntil(
        display, [&done] { return done; }, Clock::now() + kSetupPatience);
    // Destroyed on timeout too: the listener holds the address of the local `done`, which must not
    // be written after this function returns.
    wl_callback_destroy(callback);
    return ok;
}

std::vector<ScreenRect> monitorRects() {
    std::vector<ScreenRect> rects;
    if (const auto& c = connection())
        for (const auto& o : c->outputs)
            rects.push_back(monitorRect(o->geometry));
    return rects;
}

// The protocol grabs copy through: the standard capture where the compositor offers it,
// else wlroots' own screen copy. QUENVALE_WAYLAND_CAPTURE=screencopy, a switch for tests,
// leaves the standard one aside, so that the screen copy can be proven on a compositor that
// offers both.
const CaptureProtocol* chooseProtocol(const Connection& c) {
    const char* forced = std::getenv("QUENVALE_WAYLAND_CAPTURE");
    const bool screencopyOnly = forced && std::string_view(forced) == "screencopy";
    // An empty value counts as unset and draws no message.
    if (forced && *forced && !screencopyOnly)
        std::fprintf(stderr,
                     "quenvale: QUENVALE_WAYLAND_CAPTURE=%s is not known (only screencopy is); "
                     "it is ignored\n",
                     forced);
    // Both protocols copy into wl_shm buffers, so neither can work without this global.
    if (!c.shm)
        return nullptr;
    // Both managers are needed: one turns an output into a capture source, the other copies from
    // that source.
    if (c.imageCopies && c.outputSources && !screencopyOnly)
        return &kImageCopyCapture;
    if (c.screencopy)
        return &kWlrScreencopy;
    return nullptr;
}

// With QUENVALE_DEBUG set, the first grab says which protocol copied it.
void sayProtocolOnce(const CaptureProtocol& protocol) {
    static bool said = false;
    if (said || !std::getenv("QUENVALE_DEBUG"))
        return;
    said = true;
    std::fprintf(stderr, "quenvale: the wlroots capture copies the outputs through %s\n",
                 protocol.name);
}

// --- the provider's functions

void enumerateScreens(ScreenReport report, void* context) {
    for (const ScreenRect& rect : monitorRects())
        if (!report(rect, context))
            break;
}

// Compositors hand out 32-bit buffers (XRGB8888 or ARGB8888 is what every wlroots renderer
// offers): a 32-bit picture keeps all of their colour and needs no colour table, and it is
// what the X11 provider reports on the usual depth-24 X server, so both sessions give the
// same pictures.
int32_t displayBitCount() {
    return 32;
}

bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block) {
    const std::optional<PixelArea> blockArea = writablePixelArea(block);
    if (!blockArea)
        return false;
    Connection* c = connection().get();
    // The protocol is null after NoScreenCopy, where the connection is kept but nothing can be
    // copied.
    if (!c || !c->protocol)
        return false;

    // Only the outputs that reach into the area are copied.
    const int64_t right = int64_t(left) + blockArea->width;
    // The sums are 64-bit because an area near INT32_MAX would overflow in 32.
    const int64_t bottom = int64_t(top) + blockArea->height;
    std::vector<Output*> wanted;
    for (const auto& o : c->outputs) {
        const ScreenRect r = monitorRect(o->geometry);
        // Right and bottom edges are exclusive. An output spanning x 0 to 1920 is left out for an
        // area starting at x 1920, since 1920 > 1920 is false.
        if (r.left < right && r.right > left && r.top < bottom && r.bottom > top)
            wanted.push_back(o.get());
    }
    std::vector<OutputCopy> copies;
    if (!c->protocol->copyOutputs(*c, wanted, copies))
        return false;
    sayProtocolOnce(*c->protocol);

    std::vector<PlacedBuffer> placed;
    for (const OutputCopy& copy : copies) {
        const ScreenRect r = monitorRect(copy.output->geometry);
        // Offsets are relative to the block's corner and may be negative: an output at x -1920 in
        // an area starting at x -100 is placed at -1820.
        placed.push_back({copy.pixels, r.left - left, r.top - top});
    }
    return pixels::composeIntoBlock(placed, block);
}

} // namespace

ConnectResult connect(std::string& detail) {
    // A repeated call clears `detail`, so the sentence for the log comes from the first call
    // alone.
    if (connectResult()) {
        detail.clear();
        return *connectResult();
    }
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display) {
        detail = "no Wayland compositor could be reached through WAYLAND_DISPLAY";
        return *(connectResult() = ConnectResult::NoCompositor);
    }
    c->registry = wl_display_get_registry(c->display);
    // registryGlobal() runs inside the first round trip and binds the outputs there. Their
    // geometry and mode events answer those binds, so it takes the second round trip to be sure
    // they have arrived.
    wl_registry_add_listener(c->registry, &kRegistryListener, c.get());
    // The globals, then the outputs' descriptions, then their xdg-output positions.
    bool ok = roundTrip(c->display) && roundTrip(c->display);
    // Globals may be announced in any order, so an output can appear before the xdg-output
    // manager. The per-output objects are therefore made only now, and their positions need a
    // round trip of their own.
    if (ok && c->xdgOutputs) {
        for (auto& o : c->outputs) {
            o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(c->xdgOutputs, o->output);
            zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o.get());
        }
        ok = roundTrip(c->display);
    }
    if (!ok) {
        detail = "the Wayland compositor did not answer";
        // `c` was not stored, so returning destroys it and closes the display.
        return *(connectResult() = ConnectResult::NoCompositor);
    }
    // Has to run before the connection is stored, because monitorRect() reads only the logical
    // position.
    for (auto& o : c->outputs)
        if (!o->logicalKnown) {
            o->geometry.logicalX = o->geometryX;
            o->geometry.logicalY = o->geometryY;
        }
    c->protocol = chooseProtocol(*c);
    if (!c->protocol) {
        detail = "the Wayland compositor offers neither ext-image-copy-capture-v1 (with output "
                 "sources) nor zwlr_screencopy_manager_v1 (wlroots screen copy) over wl_shm";
        // Kept even without a protocol, so that enumerateScreens() can still report the monitors.
        connection() = std::move(c);
        return *(connectResult() = ConnectResult::NoScreenCopy);
    }
    // Built before the move below, which leaves `c` null.
    detail = std::string(c->protocol->name) + ", " + std::to_string(c->outputs.size()) + " outputs";
    connection() = std::move(c);
    return *(connectResult() = ConnectResult::Ready);
}

// The table is static, so the pointer stays valid after disconnect(); its functions then find no
// connection.
const session::CaptureProvider* captureProvider() {
    static const session::CaptureProvider provider{"wayland-wlroots", enumerateScreens,
                                                   displayBitCount, copyScreenArea};
    return &provider;
}

const char* captureProtocol() {
    const auto& c = connection();
    return c && c->protocol ? c->protocol->name : nullptr;
}

// Resetting the pointer runs ~Connection(), which releases the outputs and globals. The stored
// result remains, so a later connect() opens nothing new.
void disconnect() {
    connection().reset();
}

} // namespace platform::wayland
