// A PipeWire video source of a known picture, the stand-in for a desktop's monitor stream:
//
//     qv_pattern_producer [--no-stride] [--made-ago MS] NODE_NAME FORMAT WIDTH HEIGHT
//                         [FRAMES_PER_SECOND] [RRGGBB]
//
// FORMAT is one of BGRx BGRA RGBx RGBA xRGB xBGR RGB BGR RGB16. The picture is the test
// pattern of pattern.h, or one colour where RRGGBB is given. It drives its own stream at the
// given rate (10 by default), in buffers PipeWire allocates in shared memory, as a
// compositor's screen cast does; its rows are padded to 4 bytes, and with --no-stride the
// frames leave the stride out (as GStreamer's pipewiresink does). Each frame's header carries
// when it was made: the monotonic clock's time as it is sent, or MS milliseconds before that
// with --made-ago (a desktop's recording delivered late). It runs until SIGTERM or
// SIGINT; "ready" on stdout once the stream is connected.
#include "pattern.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Format {
    const char* name;
    spa_video_format spa;
    int bytes;
};

constexpr Format kFormats[] = {
    {"BGRx", SPA_VIDEO_FORMAT_BGRx, 4},   {"BGRA", SPA_VIDEO_FORMAT_BGRA, 4},
    {"RGBx", SPA_VIDEO_FORMAT_RGBx, 4},   {"RGBA", SPA_VIDEO_FORMAT_RGBA, 4},
    {"xRGB", SPA_VIDEO_FORMAT_xRGB, 4},   {"xBGR", SPA_VIDEO_FORMAT_xBGR, 4},
    {"RGB", SPA_VIDEO_FORMAT_RGB, 3},     {"BGR", SPA_VIDEO_FORMAT_BGR, 3},
    {"RGB16", SPA_VIDEO_FORMAT_RGB16, 2},
};

// One pixel's bytes in memory order; alpha (and the padding byte) 0xFF.
void putPixel(spa_video_format format, uint32_t rgb, uint8_t* p) {
    const uint8_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    switch (format) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
        p[0] = b, p[1] = g, p[2] = r, p[3] = 0xFF;
        break;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
        p[0] = r, p[1] = g, p[2] = b, p[3] = 0xFF;
        break;
    case SPA_VIDEO_FORMAT_xRGB:
        p[0] = 0xFF, p[1] = r, p[2] = g, p[3] = b;
        break;
    case SPA_VIDEO_FORMAT_xBGR:
        p[0] = 0xFF, p[1] = b, p[2] = g, p[3] = r;
        break;
    case SPA_VIDEO_FORMAT_RGB:
        p[0] = r, p[1] = g, p[2] = b;
        break;
    case SPA_VIDEO_FORMAT_BGR:
        p[0] = b, p[1] = g, p[2] = r;
        break;
    case SPA_VIDEO_FORMAT_RGB16: {
        // 5-6-5 bits, little-endian.
        const uint16_t v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        p[0] = uint8_t(v & 0xFF), p[1] = uint8_t(v >> 8);
        break;
    }
    default:
        break;
    }
}

struct Producer {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_source* timer = nullptr;
    Format format{};
    int width = 0, height = 0, rate = 10;
    int stride = 0;
    bool tellStride = true;
    int64_t madeAgoNs = 0;
    std::vector<uint8_t> picture; // rows packed at `stride`
};

void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto* p = static_cast<Producer*>(data);
    if (id != SPA_PARAM_Format || !param)
        return;
    uint8_t bytes[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, bytes, sizeof bytes);
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
        SPA_POD_CHOICE_RANGE_Int(4, 2, 8), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(p->stride * p->height), SPA_PARAM_BUFFERS_stride,
        SPA_POD_Int(p->stride), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
    const auto* header = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type,
        SPA_POD_Id(SPA_META_Header), SPA_PARAM_META_size,
        SPA_POD_Int(int32_t(sizeof(spa_meta_header)))));
    const spa_pod* params[2] = {buffers, header};
    pw_stream_update_params(p->stream, params, 2);
}

void onProcess(void* data) {
    auto* p = static_cast<Producer*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(p->stream);
    if (!buffer)
        return;
    spa_data& d = buffer->buffer->datas[0];
    if (d.data && d.maxsize >= p->picture.size()) {
        std::memcpy(d.data, p->picture.data(), p->picture.size());
        d.chunk->offset = 0;
        d.chunk->size = uint32_t(p->picture.size());
        d.chunk->stride = p->tellStride ? p->stride : 0;
    } else {
        d.chunk->size = 0;
    }
    if (auto* h = static_cast<spa_meta_header*>(
            spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        h->pts = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec - p->madeAgoNs;
        h->flags = 0;
    }
    pw_stream_queue_buffer(p->stream, buffer);
}

const pw_stream_events kEvents = [] {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.param_changed = onParamChanged;
    e.process = onProcess;
    return e;
}();

// Each tick of the producer's clock makes a frame.
void onTick(void* data, uint64_t) {
    auto* p = static_cast<Producer*>(data);
    pw_stream_trigger_process(p->stream);
}

void onSignal(void* data, int) {
    pw_main_loop_quit(static_cast<Producer*>(data)->loop);
}

} // namespace

int main(int argc, char** argv) {
    Producer p;
    for (bool option = true; option && argc > 2;) {
        const std::string word = argv[1];
        if (word == "--no-stride") {
            p.tellStride = false;
        } else if (word == "--made-ago") {
            p.madeAgoNs = std::atoll(argv[2]) * 1'000'000;
            --argc;
            ++argv;
        } else {
            option = false;
            continue;
        }
        --argc;
        ++argv;
    }
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s [--no-stride] [--made-ago MS] NODE_NAME FORMAT WIDTH HEIGHT "
                     "[FRAMES_PER_SECOND] [RRGGBB]\n",
                     argv[0]);
        return 2;
    }
    const std::string formatName = argv[2];
    bool known = false;
    for (const Format& f : kFormats)
        if (formatName == f.name) {
            p.format = f;
            known = true;
        }
    p.width = std::atoi(argv[3]);
    p.height = std::atoi(argv[4]);
    if (argc > 5)
        p.rate = std::atoi(argv[5]);
    if (!known || p.width <= 0 || p.height <= 0 || p.rate <= 0) {
        std::fprintf(stderr, "%s: bad format, size or rate\n", argv[0]);
        return 2;
    }
    const bool solid = argc > 6;
    const uint32_t colour = solid ? uint32_t(std::strtoul(argv[6], nullptr, 16)) : 0;
    // Rows padded to 4 bytes, as a desktop's buffers are.
    p.stride = (p.width * p.format.bytes + 3) / 4 * 4;
    p.picture.assign(size_t(p.stride) * size_t(p.height), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            putPixel(p.format.spa, solid ? colour : pattern::rgb(x, y),
                     p.picture.data() + size_t(y) * size_t(p.stride) +
                         size_t(x) * size_t(p.format.bytes));

    pw_init(&argc, &argv);
    p.loop = pw_main_loop_new(nullptr);
    pw_loop* loop = pw_main_loop_get_loop(p.loop);
    pw_loop_add_signal(loop, SIGTERM, onSignal, &p);
    pw_loop_add_signal(loop, SIGINT, onSignal, &p);
    p.stream = pw_stream_new_simple(loop, argv[1],
                                    pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                      PW_KEY_NODE_NAME, argv[1], PW_KEY_MEDIA_TYPE,
                                                      "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                      PW_KEY_MEDIA_ROLE, "Screen", nullptr),
                                    &kEvents, &p);

    uint8_t bytes[1024];
    spa_pod_builder b{};
    spa_pod_builder_init(&b, bytes, sizeof bytes);
    const spa_rectangle size{uint32_t(p.width), uint32_t(p.height)};
    const spa_fraction rate{uint32_t(p.rate), 1};
    const auto* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype,
        SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format, SPA_POD_Id(p.format.spa),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate)));
    if (pw_stream_connect(
            p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
            static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS),
            &format, 1) < 0) {
        std::fprintf(stderr, "%s: cannot connect the stream\n", argv[0]);
        return 1;
    }
    p.timer = pw_loop_add_timer(loop, onTick, &p);
    timespec interval{0, long(1'000'000'000 / p.rate)};
    if (p.rate == 1)
        interval = {1, 0};
    pw_loop_update_timer(loop, p.timer, &interval, &interval, false);
    std::puts("ready");
    std::fflush(stdout);
    pw_main_loop_run(p.loop);

    pw_stream_destroy(p.stream);
    pw_main_loop_destroy(p.loop);
    pw_deinit();
    return 0;
}
