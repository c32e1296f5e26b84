/* The floor of a whole-desktop grab through the standard capture protocol
 * (ext_image_copy_capture_manager_v1 with ext_output_image_capture_source_manager_v1): the
 * least a client can do to get every output's pixels. Connect, bind wl_shm, the outputs and
 * both managers, make one capture source per output, then copy every output once into a
 * memfd wl_shm buffer (no conversion, nothing written) and exit.
 *
 * Each round opens a new capture session per output: only a session's first frame is copied
 * at the compositor's next frame whatever the screen does; later frames of a session may wait
 * for the screen to change, which a still desktop never does. The outputs are copied at once
 * (all sessions asked, then all frames), the buffers kept from one round to the next while the
 * compositor asks for the same size and format. ROUNDS > 1 prints one line per round:
 *     ROUND TOTAL_US ASK_US READY_US CPU_US
 * ASK_US: from the sessions' creation to the last one's buffer constraints (a round trip);
 * READY_US: from the capture requests to the last "ready", which waits for the compositor's
 * next frame; CPU_US: this process's CPU time in the round.
 *
 *     image_copy_floor [ROUNDS]
 */
#define _GNU_SOURCE
#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"

#include <wayland-client.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { kMaxOutputs = 16 };

struct globals {
    struct wl_shm* shm;
    struct ext_image_copy_capture_manager_v1* copies;
    struct ext_output_image_capture_source_manager_v1* sources;
    struct wl_output* outputs[kMaxOutputs];
    int outputCount;
};

/* One output's copy: its source for the whole run, the round's session and frame, the buffer
 * kept between rounds. */
struct output {
    struct ext_image_capture_source_v1* source;
    struct ext_image_copy_capture_session_v1* session;
    struct ext_image_copy_capture_frame_v1* frame;
    uint32_t width, height, format;
    int hasFormat, described, ready, failed;

    int fd;
    void* pixels;
    size_t size;
    uint32_t bufferWidth, bufferHeight, bufferFormat;
    struct wl_shm_pool* pool;
    struct wl_buffer* buffer;
};

static void releaseBuffer(struct output* o) {
    if (o->buffer)
        wl_buffer_destroy(o->buffer);
    if (o->pool)
        wl_shm_pool_destroy(o->pool);
    if (o->pixels && o->pixels != MAP_FAILED)
        munmap(o->pixels, o->size);
    if (o->fd >= 0)
        close(o->fd);
    o->buffer = NULL, o->pool = NULL, o->pixels = NULL, o->size = 0, o->fd = -1;
}

static int64_t nowUs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    struct globals* g = data;
    (void)version;
    if (strcmp(interface, wl_shm_interface.name) == 0)
        g->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
    else if (strcmp(interface, ext_image_copy_capture_manager_v1_interface.name) == 0)
        g->copies =
            wl_registry_bind(registry, name, &ext_image_copy_capture_manager_v1_interface, 1);
    else if (strcmp(interface, ext_output_image_capture_source_manager_v1_interface.name) == 0)
        g->sources = wl_registry_bind(registry, name,
                                      &ext_output_image_capture_source_manager_v1_interface, 1);
    else if (strcmp(interface, wl_output_interface.name) == 0 && g->outputCount < kMaxOutputs)
        g->outputs[g->outputCount++] = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

static void bufferSize(void* data, struct ext_image_copy_capture_session_v1* session,
                       uint32_t width, uint32_t height) {
    struct output* o = data;
    (void)session;
    o->width = width, o->height = height;
}

/* The first format offered is taken: wlroots offers its output's own, one only. */
static void shmFormat(void* data, struct ext_image_copy_capture_session_v1* session,
                      uint32_t format) {
    struct output* o = data;
    (void)session;
    if (!o->hasFormat)
        o->format = format, o->hasFormat = 1;
}

static void dmabufDevice(void* data, struct ext_image_copy_capture_session_v1* session,
                         struct wl_array* device) {
    (void)data, (void)session, (void)device;
}

static void dmabufFormat(void* data, struct ext_image_copy_capture_session_v1* session,
                         uint32_t format, struct wl_array* modifiers) {
    (void)data, (void)session, (void)format, (void)modifiers;
}

static void constraintsDone(void* data, struct ext_image_copy_capture_session_v1* session) {
    (void)session;
    ((struct output*)data)->described = 1;
}

static void stopped(void* data, struct ext_image_copy_capture_session_v1* session) {
    (void)session;
    ((struct output*)data)->failed = 1;
}

static const struct ext_image_copy_capture_session_v1_listener sessionListener = {
    bufferSize, shmFormat, dmabufDevice, dmabufFormat, constraintsDone, stopped};

static void frameTransform(void* data, struct ext_image_copy_capture_frame_v1* frame,
                           uint32_t transform) {
    (void)data, (void)frame, (void)transform;
}

static void frameDamage(void* data, struct ext_image_copy_capture_frame_v1* frame, int32_t x,
                        int32_t y, int32_t w, int32_t h) {
    (void)data, (void)frame, (void)x, (void)y, (void)w, (void)h;
}

static void framePresented(void* data, struct ext_image_copy_capture_frame_v1* frame,
                           uint32_t secHi, uint32_t secLo, uint32_t nsec) {
    (void)data, (void)frame, (void)secHi, (void)secLo, (void)nsec;
}

static void frameReady(void* data, struct ext_image_copy_capture_frame_v1* frame) {
    (void)frame;
    ((struct output*)data)->ready = 1;
}

static void frameFailed(void* data, struct ext_image_copy_capture_frame_v1* frame,
                        uint32_t reason) {
    (void)frame, (void)reason;
    ((struct output*)data)->failed = 1;
}

static const struct ext_image_copy_capture_frame_v1_listener frameListener = {
    frameTransform, frameDamage, framePresented, frameReady, frameFailed};

/* Whether every output's constraints (or its frame) have come, or one of them failed. */
static int allDescribed(const struct output* outputs, int count) {
    for (int i = 0; i < count; ++i)
        if (outputs[i].failed || !outputs[i].described)
            return outputs[i].failed;
    return 1;
}

static int allReady(const struct output* outputs, int count) {
    for (int i = 0; i < count; ++i)
        if (outputs[i].failed || !outputs[i].ready)
            return outputs[i].failed;
    return 1;
}

static int anyFailed(const struct output* outputs, int count) {
    for (int i = 0; i < count; ++i)
        if (outputs[i].failed)
            return 1;
    return 0;
}

static int makeBuffer(struct globals* g, struct output* o) {
    if (o->buffer && o->bufferWidth == o->width && o->bufferHeight == o->height &&
        o->bufferFormat == o->format)
        return 1;
    releaseBuffer(o);
    /* Every format wlroots offers for shm is one of four bytes a pixel. */
    const uint32_t stride = o->width * 4;
    o->size = (size_t)stride * o->height;
    o->fd = memfd_create("image-copy-floor", MFD_CLOEXEC);
    o->pixels = MAP_FAILED;
    if (o->fd >= 0 && ftruncate(o->fd, (off_t)o->size) == 0)
        o->pixels = mmap(NULL, o->size, PROT_READ, MAP_SHARED, o->fd, 0);
    if (o->pixels == MAP_FAILED)
        return 0;
    o->pool = wl_shm_create_pool(g->shm, o->fd, (int32_t)o->size);
    o->buffer = wl_shm_pool_create_buffer(o->pool, 0, (int32_t)o->width, (int32_t)o->height,
                                          (int32_t)stride, o->format);
    o->bufferWidth = o->width, o->bufferHeight = o->height, o->bufferFormat = o->format;
    return o->buffer != NULL;
}

/* One round: every output copied once. 0 on success. */
static int copyAll(struct wl_display* display, struct globals* g, struct output* outputs,
                   int64_t* askUs, int64_t* readyUs) {
    const int n = g->outputCount;
    int64_t start = nowUs();
    for (int i = 0; i < n; ++i) {
        struct output* o = &outputs[i];
        o->hasFormat = o->described = o->ready = o->failed = 0;
        o->session = ext_image_copy_capture_manager_v1_create_session(g->copies, o->source, 0);
        ext_image_copy_capture_session_v1_add_listener(o->session, &sessionListener, o);
    }
    while (!allDescribed(outputs, n))
        if (wl_display_dispatch(display) < 0)
            return 1;
    *askUs = nowUs() - start;
    int status = anyFailed(outputs, n);
    start = nowUs();
    for (int i = 0; i < n && status == 0; ++i) {
        struct output* o = &outputs[i];
        if (!o->hasFormat || !makeBuffer(g, o)) {
            status = 1;
            break;
        }
        o->frame = ext_image_copy_capture_session_v1_create_frame(o->session);
        ext_image_copy_capture_frame_v1_add_listener(o->frame, &frameListener, o);
        ext_image_copy_capture_frame_v1_attach_buffer(o->frame, o->buffer);
        ext_image_copy_capture_frame_v1_damage_buffer(o->frame, 0, 0, (int32_t)o->width,
                                                      (int32_t)o->height);
        ext_image_copy_capture_frame_v1_capture(o->frame);
    }
    while (status == 0 && !allReady(outputs, n))
        if (wl_display_dispatch(display) < 0)
            status = 1;
    *readyUs = nowUs() - start;
    if (anyFailed(outputs, n))
        status = 1;
    for (int i = 0; i < n; ++i) {
        if (outputs[i].frame)
            ext_image_copy_capture_frame_v1_destroy(outputs[i].frame);
        if (outputs[i].session)
            ext_image_copy_capture_session_v1_destroy(outputs[i].session);
        outputs[i].frame = NULL, outputs[i].session = NULL;
    }
    return status;
}

int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 1;
    if (rounds < 1)
        rounds = 1;
    struct output outputs[kMaxOutputs];
    memset(outputs, 0, sizeof outputs);
    for (int i = 0; i < kMaxOutputs; ++i)
        outputs[i].fd = -1;
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "image_copy_floor: no Wayland compositor (WAYLAND_DISPLAY)\n");
        return 1;
    }
    struct globals g = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    int status = 0;
    if (!g.shm || !g.copies || !g.sources || g.outputCount == 0) {
        fprintf(stderr, "image_copy_floor: no wl_shm, outputs, ext_image_copy_capture_manager_v1 "
                        "or ext_output_image_capture_source_manager_v1\n");
        status = 1;
    }
    for (int i = 0; i < g.outputCount && status == 0; ++i)
        outputs[i].source =
            ext_output_image_capture_source_manager_v1_create_source(g.sources, g.outputs[i]);
    for (int r = 0; r < rounds && status == 0; ++r) {
        int64_t askUs = 0, readyUs = 0, start = nowUs();
        clock_t cpuStart = clock();
        status = copyAll(display, &g, outputs, &askUs, &readyUs);
        if (rounds > 1 && status == 0)
            printf("%d %lld %lld %lld %lld\n", r, (long long)(nowUs() - start), (long long)askUs,
                   (long long)readyUs, (long long)(clock() - cpuStart) * 1000000 / CLOCKS_PER_SEC);
    }
    if (status)
        fprintf(stderr, "image_copy_floor: a copy failed\n");
    for (int i = 0; i < g.outputCount; ++i) {
        releaseBuffer(&outputs[i]);
        if (outputs[i].source)
            ext_image_capture_source_v1_destroy(outputs[i].source);
        wl_output_destroy(g.outputs[i]);
    }
    if (g.sources)
        ext_output_image_capture_source_manager_v1_destroy(g.sources);
    if (g.copies)
        ext_image_copy_capture_manager_v1_destroy(g.copies);
    if (g.shm)
        wl_shm_destroy(g.shm);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
