// The wlroots capture provider (screen_wayland.h): one connection of our own, the outputs
// with their xdg-output geometry, and screen copies into memfd-backed wl_shm buffers.
#include "platform/wayland/screen_wayland.h"

#include "capture/bitmap_info.h"
#include "platform/pixels/block_compose.h"
#include "platform/wayland/output_geometry.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::wayland {

namespace {

using Clock = std::chrono::steady_clock;
using pixels::CopiedBuffer;
using pixels::PlacedBuffer;

// A copy waits for the compositor's next frame: a few milliseconds, up to a frame time
// of a slow output; a busy machine gets ample room before the grab counts as failed.
constexpr std::chrono::milliseconds kCopyPatience{3000};
constexpr std::chrono::milliseconds kSetupPatience{3000};

// A memfd-backed buffer of the compositor's size and format, mapped for reading. Each output
// keeps its buffer from one grab to the next: a new one would be created, mapped and its
// pages faulted in by the compositor and by us at every grab.
struct ShmBuffer {
    int fd = -1;
    void* data = MAP_FAILED;
    size_t size = 0;
    wl_shm_pool* pool = nullptr;
    wl_buffer* buffer = nullptr;

    uint32_t format = 0;
    int32_t width = 0, height = 0, stride = 0;

    bool fits(uint32_t f, int32_t w, int32_t h, int32_t s) const {
        return buffer && format == f && width == w && height == h && stride == s;
    }

    bool create(wl_shm* shm, uint32_t f, int32_t w, int32_t h, int32_t s) {
        format = f;
        width = w;
        height = h;
        stride = s;
        size = size_t(stride) * size_t(height);
        if (size == 0 || size > size_t(INT32_MAX))
            return false;
        fd = memfd_create("quenvale-screencopy", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
            return false;
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED)
            return false;
        pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
        buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
        return buffer != nullptr;
    }

    ~ShmBuffer() {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (pool)
            wl_shm_pool_destroy(pool);
        if (data != MAP_FAILED)
            munmap(data, size);
        if (fd >= 0)
            close(fd);
    }
};

struct Output {
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    OutputGeometry geometry;
    bool logicalKnown = false;
    int32_t geometryX = 0, geometryY = 0; // wl_output's own position, when xdg-output is absent
    std::unique_ptr<ShmBuffer> buffer;    // the last grab's, for the next one of the same size

    ~Output() {
        buffer.reset();
        if (xdgOutput)
            zxdg_output_v1_destroy(xdgOutput);
        if (output)
            wl_output_destroy(output);
    }
};

struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    uint32_t screencopyVersion = 0;
    std::vector<std::unique_ptr<Output>> outputs; // in the order the compositor announced them

    ~Connection() {
        outputs.clear();
        if (screencopy)
            zwlr_screencopy_manager_v1_destroy(screencopy);
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

std::unique_ptr<Connection>& connection() {
    static std::unique_ptr<Connection> c;
    return c;
}

std::optional<ConnectResult>& connectResult() {
    static std::optional<ConnectResult> r;
    return r;
}

// Reads and dispatches this connection's events until `done` holds or the deadline passes.
// False on timeout or when the connection broke.
bool dispatchUntil(wl_display* display, const std::function<bool()>& done,
                   Clock::time_point deadline) {
    while (!done()) {
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        if (done()) {
            wl_display_cancel_read(display);
            return true;
        }
        wl_display_flush(display);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR)
                return false;
            continue;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return wl_display_get_error(display) == 0;
}

// --- the outputs' descriptions

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
    auto* o = static_cast<Output*>(data);
    o->geometryX = x;
    o->geometryY = y;
    o->geometry.transform = transform;
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* o = static_cast<Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->geometry.pixelWidth = width;
        o->geometry.pixelHeight = height;
    }
}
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
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        c->outputs.push_back(std::move(o));
    } else if (i == wl_shm_interface.name) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (i == zxdg_output_manager_v1_interface.name) {
        c->xdgOutputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
            registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
    } else if (i == zwlr_screencopy_manager_v1_interface.name) {
        c->screencopyVersion = std::min(version, 3u);
        c->screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, c->screencopyVersion));
    }
}
// The table is built once (monitors added or removed later are noticed at the next start).
void registryGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{registryGlobal, registryGlobalRemove};

bool roundTrip(wl_display* display) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    static const wl_callback_listener listener{
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(callback, &listener, &done);
    const bool ok = dispatchUntil(
        display, [&done] { return done; }, Clock::now() + kSetupPatience);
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

// --- one screen copy of one output

struct Shot {
    Output* output = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    uint32_t format = 0;
    int32_t width = 0, height = 0, stride = 0;
    bool described = false; // the shm buffer's description has arrived
    bool copying = false;
    bool yInverted = false;
    bool ready = false, failed = false;

    ~Shot() {
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
    }
    bool finished() const { return ready || failed; }
};

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t stride) {
    auto* s = static_cast<Shot*>(data);
    s->format = format;
    s->width = static_cast<int32_t>(width);
    s->height = static_cast<int32_t>(height);
    s->stride = static_cast<int32_t>(stride);
    // Before version 3 this one event is the whole description.
    if (zwlr_screencopy_frame_v1_get_version(s->frame) < 3)
        s->described = true;
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Shot*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<Shot*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<Shot*>(data)->failed = true;
}
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<Shot*>(data)->described = true;
}
const zwlr_screencopy_frame_v1_listener kFrameListener{
    frameBuffer, frameFlags, frameReady, frameFailed, frameDamage, frameDmabuf, frameBufferDone};

// Copies every output in `wanted` (indices into the outputs) at once; false when any of
// them could not be copied before the deadline.
bool copyOutputs(Connection& c, const std::vector<size_t>& wanted,
                 std::vector<std::unique_ptr<Shot>>& shots) {
    for (size_t index : wanted) {
        auto s = std::make_unique<Shot>();
        s->output = c.outputs[index].get();
        s->frame = zwlr_screencopy_manager_v1_capture_output(c.screencopy, 0, s->output->output);
        zwlr_screencopy_frame_v1_add_listener(s->frame, &kFrameListener, s.get());
        shots.push_back(std::move(s));
    }
    const auto deadline = Clock::now() + kCopyPatience;
    auto allDescribed = [&shots] {
        return std::all_of(shots.begin(), shots.end(),
                           [](const auto& s) { return s->described || s->failed; });
    };
    if (!dispatchUntil(c.display, allDescribed, deadline))
        return false;
    for (auto& s : shots) {
        if (s->failed)
            return false;
        std::unique_ptr<ShmBuffer>& buffer = s->output->buffer;
        if (!buffer || !buffer->fits(s->format, s->width, s->height, s->stride)) {
            buffer = std::make_unique<ShmBuffer>();
            if (!buffer->create(c.shm, s->format, s->width, s->height, s->stride)) {
                buffer.reset();
                return false;
            }
        }
        zwlr_screencopy_frame_v1_copy(s->frame, buffer->buffer);
        s->copying = true;
    }
    auto allFinished = [&shots] {
        return std::all_of(shots.begin(), shots.end(), [](const auto& s) { return s->finished(); });
    };
    if (!dispatchUntil(c.display, allFinished, deadline))
        return false;
    return std::none_of(shots.begin(), shots.end(), [](const auto& s) { return s->failed; });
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
    if (!c || !c->screencopy || !c->shm)
        return false;

    // Only the outputs that reach into the area are copied.
    const int64_t right = int64_t(left) + blockArea->width;
    const int64_t bottom = int64_t(top) + blockArea->height;
    std::vector<size_t> wanted;
    for (size_t i = 0; i < c->outputs.size(); ++i) {
        const ScreenRect r = monitorRect(c->outputs[i]->geometry);
        if (r.left < right && r.right > left && r.top < bottom && r.bottom > top)
            wanted.push_back(i);
    }
    std::vector<std::unique_ptr<Shot>> shots;
    if (!copyOutputs(*c, wanted, shots))
        return false;

    std::vector<PlacedBuffer> placed;
    for (const auto& s : shots) {
        const ScreenRect r = monitorRect(s->output->geometry);
        const CopiedBuffer copied{static_cast<const uint8_t*>(s->output->buffer->data),
                                  s->format,
                                  s->width,
                                  s->height,
                                  s->stride,
                                  s->yInverted,
                                  s->output->geometry.transform};
        placed.push_back({copied, r.left - left, r.top - top});
    }
    return pixels::composeIntoBlock(placed, block);
}

} // namespace

ConnectResult connect(std::string& detail) {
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
    wl_registry_add_listener(c->registry, &kRegistryListener, c.get());
    // The globals, then the outputs' descriptions, then their xdg-output positions.
    bool ok = roundTrip(c->display) && roundTrip(c->display);
    if (ok && c->xdgOutputs) {
        for (auto& o : c->outputs) {
            o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(c->xdgOutputs, o->output);
            zxdg_output_v1_add_listener(o->xdgOutput, &kXdgOutputListener, o.get());
        }
        ok = roundTrip(c->display);
    }
    if (!ok) {
        detail = "the Wayland compositor did not answer";
        return *(connectResult() = ConnectResult::NoCompositor);
    }
    for (auto& o : c->outputs)
        if (!o->logicalKnown) {
            o->geometry.logicalX = o->geometryX;
            o->geometry.logicalY = o->geometryY;
        }
    if (!c->screencopy || !c->shm) {
        detail = "the Wayland compositor offers no zwlr_screencopy_manager_v1 (wlroots screen "
                 "copy) and ext-image-copy-capture-v1 is not supported by this program";
        connection() = std::move(c);
        return *(connectResult() = ConnectResult::NoScreenCopy);
    }
    detail = "zwlr_screencopy_manager_v1 version " + std::to_string(c->screencopyVersion) + ", " +
             std::to_string(c->outputs.size()) + " outputs";
    connection() = std::move(c);
    return *(connectResult() = ConnectResult::Ready);
}

const session::CaptureProvider* captureProvider() {
    static const session::CaptureProvider provider{"wayland-wlr-screencopy", enumerateScreens,
                                                   displayBitCount, copyScreenArea};
    return &provider;
}

void disconnect() {
    connection().reset();
}

} // namespace platform::wayland
