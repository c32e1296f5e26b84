// The wlroots capture's own connection to the compositor, as its parts share it: the globals
// it binds, the outputs with their places and their kept buffers, waiting for this
// connection's events with a deadline, and the two protocols through which a grab copies
// the outputs (ext-image-copy-capture-v1, the standard one, and wlroots' own screen copy).
// Internal to platform/wayland: the rest of the program sees screen_wayland.h.
#pragma once

#include "platform/pixels/upright_buffer.h"
#include "platform/wayland/output_geometry.h"

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::wayland {

using Clock = std::chrono::steady_clock;

// A copy waits for the compositor's next frame: a few milliseconds, up to a frame time of a
// slow output; a busy machine gets ample room before the grab counts as failed.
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

    ShmBuffer() = default;
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    ~ShmBuffer();

    bool fits(uint32_t f, int32_t w, int32_t h, int32_t s) const {
        return buffer && format == f && width == w && height == h && stride == s;
    }
    // False (the reason kept as the last error) when the buffer could not be made.
    bool create(wl_shm* shm, uint32_t f, int32_t w, int32_t h, int32_t s);
};

struct Output {
    uint32_t globalName = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    OutputGeometry geometry;
    bool logicalKnown = false;
    int32_t geometryX = 0, geometryY = 0; // wl_output's own position, when xdg-output is absent
    // The output as a source of the standard capture, made at its first grab through it.
    ext_image_capture_source_v1* captureSource = nullptr;
    std::unique_ptr<ShmBuffer> buffer; // the last grab's, for the next one of the same size

    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();
};

struct Connection;

// One output's pixels after a grab's copy: the output, and its kept buffer as the compositor
// filled it.
struct OutputCopy {
    Output* output = nullptr;
    pixels::CopiedBuffer pixels;
};

// A protocol through which a grab copies the outputs.
struct CaptureProtocol {
    const char* name; // the protocol's manager interface, as QUENVALE_DEBUG names it
    // Copies every output given at once, each into its kept buffer; false (the reason kept
    // as the last error) when any could not be copied before the deadline.
    bool (*copyOutputs)(Connection& c, std::span<Output* const> outputs,
                        std::vector<OutputCopy>& copies);
};

// ext_image_copy_capture_manager_v1 over ext_output_image_capture_source_manager_v1.
extern const CaptureProtocol kImageCopyCapture;
// zwlr_screencopy_manager_v1.
extern const CaptureProtocol kWlrScreencopy;

struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    ext_image_copy_capture_manager_v1* imageCopies = nullptr;
    ext_output_image_capture_source_manager_v1* outputSources = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    uint32_t screencopyVersion = 0;
    std::vector<std::unique_ptr<Output>> outputs; // in the order the compositor announced them
    const CaptureProtocol* protocol = nullptr;    // the one grabs copy through

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();
};

// Reads and dispatches this connection's events until `done` holds or the deadline passes.
// False on timeout or when the connection broke.
bool dispatchUntil(wl_display* display, const std::function<bool()>& done,
                   Clock::time_point deadline);

// The output's kept buffer when it has this format and size, else a new one in its place;
// nullptr (the reason kept) when none could be made.
ShmBuffer* keptBuffer(Connection& c, Output& output, uint32_t format, int32_t width, int32_t height,
                      int32_t stride);

// Keeps a failed copy as the last error: `where` the protocol's request or event, `code` the
// compositor's reason (0: none given).
void keepCopyError(std::string where, int64_t code, std::string text);

} // namespace platform::wayland
