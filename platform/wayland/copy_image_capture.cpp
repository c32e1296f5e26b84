// Copying the outputs through the standard capture, ext_image_copy_capture_manager_v1 with
// each output as an ext_output_image_capture_source_manager_v1 source: what compositors on
// wlroots 0.19 and later offer (sway 1.12 and labwc 0.20 are proven), and what may outlast
// wlroots' own screen copy there.
//
// Each grab opens a new capture session per output and copies that session's first frame.
// A session's later frames may wait for the output's content to change before they are
// copied, without limit: a grab of a still desktop through a session kept open would wait
// for ever (sway 1.12 sends no second frame of a still desktop in 10 s). A new session's first
// frame carries the whole output as damage, so the compositor draws and copies it at its next
// frame, as the screen copy does. The output's source and its buffer are kept between grabs; the
// buffer is damaged whole, since the program does not follow what changed in it, and the frame's
// damage is not read for the same reason.
#include "platform/wayland/buffer_format.h"
#include "platform/wayland/wayland_connection.h"

#include <algorithm>

namespace platform::wayland {

namespace {

struct Shot {
    Output* output = nullptr;
    ext_image_copy_capture_session_v1* session = nullptr;
    ext_image_copy_capture_frame_v1* frame = nullptr;
    // The session's buffer constraints: the size, in the output's buffer pixels before its
    // transform, and the shared-memory formats offered.
    int32_t width = 0, height = 0;
    std::vector<uint32_t> formats;
    bool described = false; // the constraints' first "done" has arrived
    bool stopped = false;
    // The frame.
    uint32_t format = 0;
    int32_t stride = 0;
    int32_t transform = 0;
    bool ready = false, failed = false;
    uint32_t failure = 0;

    Shot() = default;
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    ~Shot() {
        if (frame)
            ext_image_copy_capture_frame_v1_destroy(frame);
        if (session)
            ext_image_copy_capture_session_v1_destroy(session);
    }
    bool finished() const { return ready || failed; }
};

void sessionBufferSize(void* data, ext_image_copy_capture_session_v1*, uint32_t width,
                       uint32_t height) {
    auto* s = static_cast<Shot*>(data);
    // The compositor may send the constraints again later; the frame is made from the first.
    if (s->described)
        return;
    s->width = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
    s->height = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
}
void sessionShmFormat(void* data, ext_image_copy_capture_session_v1*, uint32_t format) {
    auto* s = static_cast<Shot*>(data);
    if (!s->described)
        s->formats.push_back(format);
}
void sessionDmabufDevice(void*, ext_image_copy_capture_session_v1*, wl_array*) {}
void sessionDmabufFormat(void*, ext_image_copy_capture_session_v1*, uint32_t, wl_array*) {}
void sessionDone(void* data, ext_image_copy_capture_session_v1*) {
    static_cast<Shot*>(data)->described = true;
}
void sessionStopped(void* data, ext_image_copy_capture_session_v1*) {
    static_cast<Shot*>(data)->stopped = true;
}
const ext_image_copy_capture_session_v1_listener kSessionListener{
    sessionBufferSize,   sessionShmFormat, sessionDmabufDevice,
    sessionDmabufFormat, sessionDone,      sessionStopped};

void frameTransform(void* data, ext_image_copy_capture_frame_v1*, uint32_t transform) {
    static_cast<Shot*>(data)->transform = static_cast<int32_t>(transform & 7);
}
void frameDamage(void*, ext_image_copy_capture_frame_v1*, int32_t, int32_t, int32_t, int32_t) {}
void framePresentationTime(void*, ext_image_copy_capture_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameReady(void* data, ext_image_copy_capture_frame_v1*) {
    static_cast<Shot*>(data)->ready = true;
}
void frameFailed(void* data, ext_image_copy_capture_frame_v1*, uint32_t reason) {
    auto* s = static_cast<Shot*>(data);
    s->failed = true;
    s->failure = reason;
}
const ext_image_copy_capture_frame_v1_listener kFrameListener{
    frameTransform, frameDamage, framePresentationTime, frameReady, frameFailed};

const char* failureText(uint32_t reason) {
    switch (reason) {
    case EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_BUFFER_CONSTRAINTS:
        return "the buffer does not meet the session's constraints";
    case EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_STOPPED:
        return "the capture session stopped";
    default:
        return "the compositor's copy failed";
    }
}

// Asks each shot's buffer constraints of a new session on its output.
bool openSessions(Connection& c, std::vector<std::unique_ptr<Shot>>& shots,
                  Clock::time_point deadline) {
    for (auto& s : shots) {
        Output& o = *s->output;
        if (!o.captureSource)
            o.captureSource =
                ext_output_image_capture_source_manager_v1_create_source(c.outputSources, o.output);
        s->transform = o.geometry.transform;
        s->session =
            ext_image_copy_capture_manager_v1_create_session(c.imageCopies, o.captureSource, 0);
        ext_image_copy_capture_session_v1_add_listener(s->session, &kSessionListener, s.get());
    }
    auto allDescribed = [&shots] {
        return std::all_of(shots.begin(), shots.end(),
                           [](const auto& s) { return s->described || s->stopped; });
    };
    if (!dispatchUntil(c.display, allDescribed, deadline)) {
        keepCopyError("ext_image_copy_capture_session_v1.done", 0,
                      "the compositor sent no buffer constraints in time");
        return false;
    }
    for (const auto& s : shots)
        if (s->stopped) {
            keepCopyError("ext_image_copy_capture_session_v1.stopped", 0,
                          "the compositor stopped the capture session of an output");
            return false;
        }
    return true;
}

// Attaches each shot's kept buffer, in a format the session offers, and asks for the copy.
bool askFrames(Connection& c, std::vector<std::unique_ptr<Shot>>& shots) {
    for (auto& s : shots) {
        const std::optional<uint32_t> format = chooseShmFormat(s->formats);
        if (!format) {
            keepCopyError("ext_image_copy_capture_session_v1.shm_format", 0,
                          "the compositor offers no shared-memory format this program reads");
            return false;
        }
        s->format = *format;
        s->stride = shmStride(s->format, s->width);
        ShmBuffer* buffer = keptBuffer(c, *s->output, s->format, s->width, s->height, s->stride);
        if (!buffer)
            return false;
        s->frame = ext_image_copy_capture_session_v1_create_frame(s->session);
        ext_image_copy_capture_frame_v1_add_listener(s->frame, &kFrameListener, s.get());
        ext_image_copy_capture_frame_v1_attach_buffer(s->frame, buffer->buffer);
        ext_image_copy_capture_frame_v1_damage_buffer(s->frame, 0, 0, s->width, s->height);
        ext_image_copy_capture_frame_v1_capture(s->frame);
    }
    return true;
}

bool copyOutputs(Connection& c, std::span<Output* const> outputs, std::vector<OutputCopy>& copies) {
    std::vector<std::unique_ptr<Shot>> shots;
    for (Output* output : outputs) {
        shots.push_back(std::make_unique<Shot>());
        shots.back()->output = output;
    }
    const auto deadline = Clock::now() + kCopyPatience;
    if (!openSessions(c, shots, deadline) || !askFrames(c, shots))
        return false;
    auto allFinished = [&shots] {
        return std::all_of(shots.begin(), shots.end(), [](const auto& s) { return s->finished(); });
    };
    if (!dispatchUntil(c.display, allFinished, deadline)) {
        keepCopyError("ext_image_copy_capture_frame_v1.ready", 0,
                      "the compositor copied no frame in time");
        return false;
    }
    for (const auto& s : shots) {
        if (s->failed) {
            keepCopyError("ext_image_copy_capture_frame_v1.failed", s->failure,
                          failureText(s->failure));
            return false;
        }
        copies.push_back({s->output,
                          {static_cast<const uint8_t*>(s->output->buffer->data), s->format,
                           s->width, s->height, s->stride, false, s->transform}});
    }
    return true;
}

} // namespace

const CaptureProtocol kImageCopyCapture{"ext_image_copy_capture_manager_v1", copyOutputs};

} // namespace platform::wayland
