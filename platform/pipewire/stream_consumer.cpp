// The PipeWire stream consumer (stream_consumer.h): one thread loop per remote, one
// pw_stream per monitor, each frame copied out of the producer's buffer at once so that the
// buffer goes straight back to the producer and a grab reads our copy under a mutex alone.
#include "platform/pipewire/stream_consumer.h"

#include "capture/bitmap_info.h"
#include "platform/pipewire/video_format.h"
#include "platform/pixels/block_compose.h"
#include "platform/pixels/pixel_formats.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform::pipewire {

namespace {

using namespace std::chrono_literals;

constexpr int kAnyFrameRate = 1000;
// A stream whose producer has this many buffers or more spares one: its newest frame is
// kept in the producer's own buffer until a newer one comes, and copied only by a grab. With
// fewer, holding one back could stall the producer, and each frame is copied as it arrives.
constexpr int kBuffersToHoldOne = 3;
// A producer's timestamp is taken as when the frame was made only when it reads as a time of
// this machine's monotonic clock shortly before the frame arrived; some producers count from
// their own start instead.
constexpr auto kPlausibleDelivery = 1s;

// The newest frame of a stream: where its rows are (a held buffer or the copy), their format,
// and when the frame was made.
struct Frame {
    const uint8_t* rows = nullptr;
    uint32_t format = 0;
    int32_t width = 0, height = 0, stride = 0;
    Clock::time_point made;
};

// A monitor's stream and its newest frame (the frame and the flags are guarded by the
// consumer's mutex; the PipeWire objects belong to the loop thread).
struct Stream {
    StreamConsumer::State* owner = nullptr;
    StreamPlace place;
    pw_stream* stream = nullptr;
    spa_hook listener{};

    // The stream's state, the negotiated format and the producer's buffers (under the loop's
    // lock).
    pw_stream_state state = PW_STREAM_STATE_UNCONNECTED;
    uint32_t pixelFormat = kNoPixelFormat;
    int32_t width = 0, height = 0;
    int buffers = 0;

    // The newest frame: in `held`, the producer's buffer kept back, or in `copy`.
    pw_buffer* held = nullptr;
    std::vector<uint8_t> copy;
    Frame frame;
    bool hasFrame = false;
    bool streaming = false;
    bool ended = false;
};

} // namespace

struct StreamConsumer::State {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    bool coreHooked = false;
    int fd = -1;               // ours until the core takes it over
    std::list<Stream> streams; // stable addresses for the listeners

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool remoteGone = false;
    bool whiteForMissing = false;

    ~State() {
        if (loop) {
            pw_thread_loop_lock(loop);
            for (Stream& s : streams)
                if (s.stream) {
                    pw_stream_disconnect(s.stream);
                    spa_hook_remove(&s.listener);
                    pw_stream_destroy(s.stream);
                }
            if (coreHooked)
                spa_hook_remove(&coreListener);
            if (core)
                pw_core_disconnect(core);
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
        }
        if (context)
            pw_context_destroy(context);
        if (loop)
            pw_thread_loop_destroy(loop);
        if (fd >= 0)
            close(fd);
        pw_deinit();
    }

    void markEnded(Stream* s) {
        {
            const std::lock_guard lock(mutex);
            if (s)
                s->ended = true;
            else
                remoteGone = true;
        }
        changed.notify_all();
    }
};

namespace {

// --- the stream's events, on the loop thread

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* s = static_cast<Stream*>(data);
    if (state == PW_STREAM_STATE_ERROR)
        std::fprintf(stderr, "quenvale: PipeWire stream of node %u failed: %s\n", s->place.nodeId,
                     error ? error : "(no reason given)");
    if (state == PW_STREAM_STATE_STREAMING)
        s->streaming = true;
    s->state = state;
    // A stream that ran and stopped, or failed, has ended: the monitor went away or the
    // permission was taken back; it does not come back within this session.
    if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && s->streaming))
        s->owner->markEnded(s);
}

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* s = static_cast<Stream*>(data);
    if (id != SPA_PARAM_Format || !param)
        return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0)
        return;
    s->pixelFormat = pixelFormatOf(info.format);
    s->width = static_cast<int32_t>(info.size.width);
    s->height = static_cast<int32_t>(info.size.height);

    // Buffers in memory we can read: plain shared memory (a machine without a GPU gets
    // nothing else) or memory the stream maps for us, each large enough for a frame in rows
    // padded to 4 bytes; and each buffer's header, whose timestamp tells when the producer
    // made the frame. The size matters where the link is made before the producer states
    // its own buffers (GStreamer's pipewiresink does so only once its pool runs): PipeWire
    // then allocates by ours alone, and without a size it gives buffers with no memory.
    const int32_t bpp = std::max(pixels::bytesPerPixel(s->pixelFormat), 1);
    const int32_t minSize = SPA_ROUND_UP_N(s->width * bpp, 4) * s->height;
    uint8_t bytes[512];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, bytes, sizeof bytes);
    const int dataTypes = (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd);
    const spa_pod* params[2];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_size,
        SPA_POD_CHOICE_RANGE_Int(minSize, minSize, INT32_MAX), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int(dataTypes)));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
        SPA_POD_Int(int32_t(sizeof(spa_meta_header)))));
    pw_stream_update_params(s->stream, params, 2);
}

void onAddBuffer(void* data, pw_buffer*) {
    ++static_cast<Stream*>(data)->buffers;
}

// A buffer the stream takes back (a new format, the end) may be the held frame.
void onRemoveBuffer(void* data, pw_buffer* buffer) {
    auto* s = static_cast<Stream*>(data);
    --s->buffers;
    const std::lock_guard lock(s->owner->mutex);
    if (s->held == buffer) {
        s->held = nullptr;
        s->hasFrame = false;
    }
}

// When the frame was made: the producer's timestamp where it is one of this machine's
// monotonic clock (a desktop stamps the time it recorded the screen), else its arrival.
Clock::time_point madeTime(const spa_buffer* buffer, Clock::time_point arrived) {
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (!header || header->pts <= 0)
        return arrived;
    const Clock::time_point stamped{std::chrono::nanoseconds(header->pts)};
    if (stamped > arrived || arrived - stamped > kPlausibleDelivery)
        return arrived;
    return stamped;
}

// Takes the newest buffer that has arrived and gives the older ones back; the newest becomes
// the stream's frame, held or copied.
void onProcess(void* data) {
    auto* s = static_cast<Stream*>(data);
    pw_buffer* newest = nullptr;
    while (pw_buffer* next = pw_stream_dequeue_buffer(s->stream)) {
        if (newest)
            pw_stream_queue_buffer(s->stream, newest);
        newest = next;
    }
    if (!newest)
        return;
    const Clock::time_point now = Clock::now();
    const spa_buffer* buffer = newest->buffer;
    const int bpp = pixels::bytesPerPixel(s->pixelFormat);
    pw_buffer* giveBack = newest;
    if (buffer->n_datas > 0 && buffer->datas[0].data && bpp > 0 && s->width > 0 && s->height > 0) {
        const spa_data& d = buffer->datas[0];
        const spa_chunk* chunk = d.chunk;
        const size_t rowBytes = size_t(s->width) * size_t(bpp);
        // Producers that leave the chunk's stride out (GStreamer's pipewiresink does) still pad
        // their rows (to 4 bytes for 24-bit rows): then the rows share the chunk's size.
        size_t stride = rowBytes;
        if (chunk->stride > 0)
            stride = size_t(chunk->stride);
        else if (chunk->size / size_t(s->height) > rowBytes)
            stride = chunk->size / size_t(s->height);
        const size_t offset = chunk->offset % std::max<uint32_t>(d.maxsize, 1);
        const size_t need = offset + stride * size_t(s->height - 1) + rowBytes;
        const bool corrupted = (chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0;
        if (!corrupted && chunk->size > 0 && stride >= rowBytes && need <= d.maxsize) {
            const auto* src = static_cast<const uint8_t*>(d.data) + offset;
            Frame frame{src,       s->pixelFormat,  s->width,
                        s->height, int32_t(stride), madeTime(buffer, now)};
            {
                const std::lock_guard lock(s->owner->mutex);
                if (s->buffers >= kBuffersToHoldOne) {
                    giveBack = s->held;
                    s->held = newest;
                } else {
                    if (s->held) // the producer has fewer buffers now: let the held one go
                        pw_stream_queue_buffer(s->stream, std::exchange(s->held, nullptr));
                    s->copy.resize(rowBytes * size_t(s->height));
                    for (int32_t y = 0; y < s->height; ++y)
                        std::memcpy(s->copy.data() + rowBytes * size_t(y), src + stride * size_t(y),
                                    rowBytes);
                    frame.rows = s->copy.data();
                    frame.stride = int32_t(rowBytes);
                }
                s->frame = frame;
                s->hasFrame = true;
            }
            s->owner->changed.notify_all();
        }
    }
    if (giveBack)
        pw_stream_queue_buffer(s->stream, giveBack);
}

const pw_stream_events kStreamEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.param_changed = onParamChanged;
    e.add_buffer = onAddBuffer;
    e.remove_buffer = onRemoveBuffer;
    e.process = onProcess;
    return e;
}();

void onCoreError(void* data, uint32_t id, int seq, int res, const char* message) {
    std::fprintf(stderr, "quenvale: PipeWire error on object %u (seq %d): %s (%s)\n", id, seq,
                 message ? message : "", std::strerror(-res));
    // An error of the core object itself means the remote is gone (the portal closed the
    // session, the daemon stopped).
    if (id == PW_ID_CORE)
        static_cast<StreamConsumer::State*>(data)->markEnded(nullptr);
}

const pw_core_events kCoreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}();

// The formats we read, any size, at most `maxRate` frames a second.
const spa_pod* buildFormatParam(spa_pod_builder& b, int maxRate) {
    spa_pod_frame object{};
    spa_pod_builder_push_object(&b, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video), 0);
    spa_pod_builder_add(&b, SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);

    spa_pod_builder_prop(&b, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_frame choice{};
    spa_pod_builder_push_choice(&b, &choice, SPA_CHOICE_Enum, 0);
    const std::span<const uint32_t> formats = offeredVideoFormats();
    spa_pod_builder_id(&b, formats.front()); // the default
    for (uint32_t f : formats)
        spa_pod_builder_id(&b, f);
    spa_pod_builder_pop(&b, &choice);

    const spa_rectangle sizeDefault{1920, 1080}, sizeMin{1, 1}, sizeMax{16384, 16384};
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_size,
                        SPA_POD_CHOICE_RANGE_Rectangle(&sizeDefault, &sizeMin, &sizeMax), 0);
    const spa_fraction rateDefault{kMaxFramesPerSecond, 1}, rateMin{0, 1},
        rateMax{uint32_t(maxRate), 1};
    spa_pod_builder_add(&b, SPA_FORMAT_VIDEO_framerate,
                        SPA_POD_CHOICE_RANGE_Fraction(&rateDefault, &rateMin, &rateMax), 0);
    return static_cast<const spa_pod*>(spa_pod_builder_pop(&b, &object));
}

} // namespace

StreamConsumer::StreamConsumer(std::unique_ptr<State> state) : state_(std::move(state)) {}

StreamConsumer::~StreamConsumer() = default;

std::unique_ptr<StreamConsumer> StreamConsumer::connect(int fd, std::string& error) {
    pw_init(nullptr, nullptr);
    auto state = std::make_unique<State>(); // from here its destructor undoes pw_init
    state->fd = fd;
    state->loop = pw_thread_loop_new("quenvale-pipewire", nullptr);
    if (!state->loop) {
        error = "PipeWire: no thread loop";
        return nullptr;
    }
    state->context = pw_context_new(pw_thread_loop_get_loop(state->loop), nullptr, 0);
    if (!state->context || pw_thread_loop_start(state->loop) < 0) {
        error = "PipeWire: no context";
        return nullptr;
    }
    pw_thread_loop_lock(state->loop);
    if (state->fd >= 0) {
        state->core = pw_context_connect_fd(state->context, state->fd, nullptr, 0);
        state->fd = -1; // the core owns it now, also when the connection failed
    } else {
        state->core = pw_context_connect(state->context, nullptr, 0);
    }
    if (state->core) {
        pw_core_add_listener(state->core, &state->coreListener, &kCoreEvents, state.get());
        state->coreHooked = true;
    }
    pw_thread_loop_unlock(state->loop);
    if (!state->core) {
        error = std::string("PipeWire: cannot connect to the remote: ") + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<StreamConsumer>(new StreamConsumer(std::move(state)));
}

bool StreamConsumer::addStream(const StreamPlace& place, std::string& error) {
    State& st = *state_;
    pw_thread_loop_lock(st.loop);
    Stream& s = st.streams.emplace_back();
    s.owner = &st;
    s.place = place;
    s.stream = pw_stream_new(st.core, "quenvale-capture",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                               "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    int result = -1;
    if (s.stream) {
        pw_stream_add_listener(s.stream, &s.listener, &kStreamEvents, &s);
        uint8_t bytes[2048];
        spa_pod_builder b{};
        spa_pod_builder_init(&b, bytes, sizeof bytes);
        // Capped first; a producer that cannot lower its rate is taken at its own, and the
        // frames beyond the cap are let go as they arrive (onProcess).
        const spa_pod* params[2] = {buildFormatParam(b, kMaxFramesPerSecond),
                                    buildFormatParam(b, kAnyFrameRate)};
        // Not reconnected to another node when this one goes (monitor unplugged, session
        // closed): the stream then fails, which ends it.
        result = pw_stream_connect(s.stream, PW_DIRECTION_INPUT, place.nodeId,
                                   static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                                                PW_STREAM_FLAG_MAP_BUFFERS |
                                                                PW_STREAM_FLAG_DONT_RECONNECT),
                                   params, 2);
    }
    pw_thread_loop_unlock(st.loop);
    if (result < 0) {
        error = "PipeWire: cannot connect to node " + std::to_string(place.nodeId) + ": " +
                std::strerror(result == -1 ? ENOMEM : -result);
        st.markEnded(&s);
        return false;
    }
    return true;
}

bool StreamConsumer::waitForFrames(Clock::time_point after, Clock::time_point deadline,
                                   uint64_t streams) const {
    const State& st = *state_;
    const auto chosen = [streams](size_t i) { return i >= 64 || ((streams >> i) & 1) != 0; };
    std::unique_lock lock(st.mutex);
    bool all = st.changed.wait_until(lock, deadline, [&st, after, &chosen] {
        if (st.remoteGone)
            return true;
        size_t i = 0;
        for (const Stream& s : st.streams) {
            if (chosen(i++) && !s.ended && (!s.hasFrame || s.frame.made <= after))
                return false;
        }
        return true;
    });
    // True only when some chosen stream runs, and the remote is there.
    size_t i = 0;
    bool any = false;
    for (const Stream& s : st.streams)
        any = any || (chosen(i++) && !s.ended);
    return all && any && !st.remoteGone;
}

std::vector<StreamStatus> StreamConsumer::status() const {
    const std::lock_guard lock(state_->mutex);
    std::vector<StreamStatus> out;
    for (const Stream& s : state_->streams)
        out.push_back({s.place, s.hasFrame ? s.frame.width : 0, s.hasFrame ? s.frame.height : 0,
                       s.frame.format, s.frame.made, s.ended || state_->remoteGone});
    return out;
}

bool StreamConsumer::anyEnded() const {
    const std::lock_guard lock(state_->mutex);
    return state_->remoteGone || std::any_of(state_->streams.begin(), state_->streams.end(),
                                             [](const Stream& s) { return s.ended; });
}

uint64_t StreamConsumer::streamsIn(int32_t left, int32_t top, int32_t width, int32_t height) const {
    const std::lock_guard lock(state_->mutex);
    uint64_t streams = 0;
    size_t i = 0;
    for (const Stream& s : state_->streams) {
        const int32_t w = s.hasFrame ? s.frame.width : s.place.width;
        const int32_t h = s.hasFrame ? s.frame.height : s.place.height;
        const int64_t sl = s.place.left, st = s.place.top;
        if (i < 64 && sl < int64_t(left) + width && sl + w > left && st < int64_t(top) + height &&
            st + h > top)
            streams |= uint64_t(1) << i;
        ++i;
    }
    return streams;
}

Clock::time_point StreamConsumer::renewFrames(uint64_t streams, Clock::time_point deadline) {
    State& st = *state_;
    const auto chosen = [streams](size_t i) { return i < 64 && ((streams >> i) & 1) != 0; };
    pw_thread_loop_lock(st.loop);
    // Streams paused already (pauseAll) are only resumed.
    std::vector<Stream*> paused;
    size_t i = 0;
    for (Stream& s : st.streams) {
        if (!chosen(i++) || !s.stream)
            continue;
        if (s.state == PW_STREAM_STATE_STREAMING)
            pw_stream_set_active(s.stream, false);
        else if (s.state != PW_STREAM_STATE_PAUSED || !s.streaming)
            continue;
        paused.push_back(&s);
    }
    // The producer must see the pause before the resume, or it sees neither.
    const auto allPaused = [&paused] {
        return std::all_of(paused.begin(), paused.end(),
                           [](const Stream* s) { return s->state != PW_STREAM_STATE_STREAMING; });
    };
    while (!allPaused() && Clock::now() < deadline) {
        pw_thread_loop_unlock(st.loop);
        std::this_thread::sleep_for(1ms);
        pw_thread_loop_lock(st.loop);
    }
    const Clock::time_point renewed = Clock::now();
    for (Stream* s : paused)
        pw_stream_set_active(s->stream, true);
    pw_thread_loop_unlock(st.loop);
    return renewed;
}

void StreamConsumer::pauseAll() {
    State& st = *state_;
    pw_thread_loop_lock(st.loop);
    for (Stream& s : st.streams)
        if (s.stream && s.state == PW_STREAM_STATE_STREAMING)
            pw_stream_set_active(s.stream, false);
    pw_thread_loop_unlock(st.loop);
}

void StreamConsumer::showMissingAsWhite() {
    const std::lock_guard lock(state_->mutex);
    state_->whiteForMissing = true;
}

bool StreamConsumer::copyArea(int32_t left, int32_t top, std::span<uint8_t> block) const {
    const std::optional<PixelArea> area = writablePixelArea(block);
    if (!area)
        return false;
    const std::lock_guard lock(state_->mutex);
    if (state_->remoteGone)
        return false;
    const int64_t right = int64_t(left) + area->width, bottom = int64_t(top) + area->height;
    std::vector<pixels::PlacedBuffer> placed;
    std::list<std::vector<uint8_t>> whites;
    for (const Stream& s : state_->streams) {
        Frame frame = s.frame;
        if (!s.hasFrame) {
            if (s.ended)
                continue; // never showed anything: not part of the desktop
            if (!state_->whiteForMissing || s.place.width <= 0 || s.place.height <= 0)
                return false;
            // A monitor whose stream never sent a picture, once the user has been told.
            const std::vector<uint8_t>& white = whites.emplace_back(
                size_t(s.place.width) * 4 * size_t(s.place.height), uint8_t(0xFF));
            frame = {white.data(),   pixels::kXrgb8888, s.place.width,
                     s.place.height, s.place.width * 4, {}};
        }
        const int64_t sl = s.place.left, st = s.place.top;
        if (sl >= right || sl + frame.width <= left || st >= bottom || st + frame.height <= top)
            continue;
        if (s.ended)
            return false;
        const pixels::CopiedBuffer copied{
            frame.rows, frame.format, frame.width, frame.height, frame.stride, false, 0};
        placed.push_back({copied, s.place.left - left, s.place.top - top});
    }
    return pixels::composeIntoBlock(placed, block);
}

} // namespace platform::pipewire
