// Copying the outputs through wlroots' own screen copy (zwlr_screencopy_manager_v1), where
// the compositor offers no standard capture (wlroots before 0.19: Debian 12's sway 1.7): one
// frame per output, described by the compositor, copied into the output's kept buffer.
#include "platform/wayland/wayland_connection.h"

#include <algorithm>

namespace platform::wayland {

namespace {

// One output's copy in progress. Its address is the listener's user data, so it must not move or
// be copied while the frame lives; its destructor gives the frame back on every return path of
// copyOutputs.
struct Shot {
    Output* output = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    uint32_t format = 0;
    int32_t width = 0, height = 0, stride = 0;
    bool described = false; // the shm buffer's description has arrived
    bool yInverted = false;
    bool ready = false, failed = false;

    Shot() = default;
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    ~Shot() {
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
    }
    // A failure counts as an end too, so a refused copy ends the wait at once instead of using up
    // the deadline.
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
// The compositor sends the flags after the copy request and before ready, so yInverted means
// something only once ready is set.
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
// From version 3 on, this event closes the list of buffer types, and only then may the copy be
// requested.
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<Shot*>(data)->described = true;
}
// The entries follow the protocol's event order. The damage and dmabuf handlers do nothing but
// must be there, since libwayland aborts on an event whose handler is null.
const zwlr_screencopy_frame_v1_listener kFrameListener{
    frameBuffer, frameFlags, frameReady, frameFailed, frameDamage, frameDmabuf, frameBufferDone};

// Works in two rounds over all outputs: request every frame and wait for the descriptions, then
// request every copy and wait for the results. One failing output fails the whole call; copies may
// by then hold entries of the outputs before it.
bool copyOutputs(Connection& c, std::span<Output* const> outputs, std::vector<OutputCopy>& copies) {
    std::vector<std::unique_ptr<Shot>> shots;
    for (Output* output : outputs) {
        auto s = std::make_unique<Shot>();
        s->output = output;
        // The 0 leaves the mouse pointer out of the picture.
        s->frame = zwlr_screencopy_manager_v1_capture_output(c.screencopy, 0, output->output);
        zwlr_screencopy_frame_v1_add_listener(s->frame, &kFrameListener, s.get());
        // Only the owning pointer moves; the Shot stays at the address the listener was given.
        shots.push_back(std::move(s));
    }
    // Both waits share this deadline, so time spent on the descriptions is taken from the copies.
    const auto deadline = Clock::now() + kCopyPatience;
    auto allDescribed = [&shots] {
        return std::all_of(shots.begin(), shots.end(),
                           [](const auto& s) { return s->described || s->failed; });
    };
    if (!dispatchUntil(c.display, allDescribed, deadline)) {
        keepCopyError("zwlr_screencopy_frame_v1.buffer", 0,
                      "the compositor described no buffer in time");
        return false;
    }
    for (auto& s : shots) {
        if (s->failed) {
            keepCopyError("zwlr_screencopy_frame_v1.failed", 0, "the compositor refused a copy");
            return false;
        }
        // Size, stride and format must be the ones the compositor described, as the protocol
        // rejects a copy into any other buffer.
        ShmBuffer* buffer = keptBuffer(c, *s->output, s->format, s->width, s->height, s->stride);
        if (!buffer)
            return false;
        zwlr_screencopy_frame_v1_copy(s->frame, buffer->buffer);
    }
    auto allFinished = [&shots] {
        return std::all_of(shots.begin(), shots.end(), [](const auto& s) { return s->finished(); });
    };
    if (!dispatchUntil(c.display, allFinished, deadline)) {
        keepCopyError("zwlr_screencopy_frame_v1.ready", 0,
                      "the compositor copied no frame in time");
        return false;
    }
    for (const auto& s : shots) {
        if (s->failed) {
            keepCopyError("zwlr_screencopy_frame_v1.failed", 0, "the compositor's copy failed");
            return false;
        }
        // The entry points into the output's kept buffer without copying pixels, so it outlives
        // the shots but holds this picture only until that buffer is written again or released.
        // The transform comes from the output because this protocol's frame events carry none.
        copies.push_back(
            {s->output,
             {static_cast<const uint8_t*>(s->output->buffer->data), s->format, s->width, s->height,
              s->stride, s->yInverted, s->output->geometry.transform}});
    }
    return true;
}

} // namespace

const CaptureProtocol kWlrScreencopy{"zwlr_screencopy_manager_v1", copyOutputs};

} // namespace platform::wayland
