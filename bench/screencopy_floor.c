/* The floor of a whole-desktop grab on a wlroots compositor: the least a client can do to
 * get every output's pixels. Connect, bind wl_shm, the outputs and
 * zwlr_screencopy_manager_v1, then copy each output once into a memfd wl_shm buffer
 * (no conversion, nothing written) and exit. ROUNDS > 1 repeats the copies on the one
 * connection, each output into the buffer it had the round before (as a long-lived client
 * keeps them; with "fresh", a new buffer for every copy, whose pages the compositor and
 * the kernel fill anew), and prints one line per round to stdout:
 *     ROUND TOTAL_US ASK_US READY_US CPU_US
 * ASK_US: from the capture request to the compositor's buffer description (a round trip);
 * READY_US: from the copy request to "ready", which waits for the compositor's next frame;
 * CPU_US: this process's CPU time in the round.
 *
 *     screencopy_floor [ROUNDS [fresh]]
 */
#define _GNU_SOURCE
#include "wlr-screencopy-unstable-v1-client-protocol.h"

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
    struct zwlr_screencopy_manager_v1* manager;
    struct wl_output* outputs[kMaxOutputs];
    int outputCount;
};

/* An output's buffer, kept between rounds while the compositor asks for the same one. */
struct kept {
    int fd;
    void* pixels;
    size_t size;
    uint32_t format, width, height, stride;
    struct wl_shm_pool* pool;
    struct wl_buffer* buffer;
};
static void releaseKept(struct kept* k) {
    if (k->buffer)
        wl_buffer_destroy(k->buffer);
    if (k->pool)
        wl_shm_pool_destroy(k->pool);
    if (k->pixels && k->pixels != MAP_FAILED)
        munmap(k->pixels, k->size);
    if (k->fd >= 0)
        close(k->fd);
    memset(k, 0, sizeof *k);
    k->fd = -1;
}
struct copy {
    uint32_t format, width, height, stride;
    int described, ready, failed;
};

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
    else if (strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0)
        g->manager = wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1);
    else if (strcmp(interface, wl_output_interface.name) == 0 && g->outputCount < kMaxOutputs)
        g->outputs[g->outputCount++] = wl_registry_bind(registry, name, &wl_output_interface, 1);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

static void buffer(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t format,
                   uint32_t width, uint32_t height, uint32_t stride) {
    struct copy* c = data;
    (void)frame;
    c->format = format, c->width = width, c->height = height, c->stride = stride;
    c->described = 1;
}

static void flags(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t f) {
    (void)data, (void)frame, (void)f;
}

static void ready(void* data, struct zwlr_screencopy_frame_v1* frame, uint32_t secHi,
                  uint32_t secLo, uint32_t nsec) {
    (void)frame, (void)secHi, (void)secLo, (void)nsec;
    ((struct copy*)data)->ready = 1;
}

static void failed(void* data, struct zwlr_screencopy_frame_v1* frame) {
    (void)frame;
    ((struct copy*)data)->failed = 1;
}

/* Version 1 of the frame has these four events only. */
static const struct zwlr_screencopy_frame_v1_listener frameListener = {
    .buffer = buffer, .flags = flags, .ready = ready, .failed = failed};

/* Copies one output into *k (made anew unless it fits, or when `fresh`); adds the two waits
 * to *askUs and *readyUs. 0 on success. */
static int copyOutput(struct wl_display* display, struct globals* g, struct wl_output* output,
                      struct kept* k, int fresh, int64_t* askUs, int64_t* readyUs) {
    struct copy c = {0};
    int64_t start = nowUs();
    struct zwlr_screencopy_frame_v1* frame =
        zwlr_screencopy_manager_v1_capture_output(g->manager, 0, output);
    zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, &c);
    while (!c.described && !c.failed)
        if (wl_display_dispatch(display) < 0)
            break;
    *askUs += nowUs() - start;
    int result = 1;
    if (c.described) {
        if (fresh || !k->buffer || k->format != c.format || k->width != c.width ||
            k->height != c.height || k->stride != c.stride) {
            releaseKept(k);
            k->size = (size_t)c.stride * c.height;
            k->format = c.format, k->width = c.width, k->height = c.height, k->stride = c.stride;
            k->fd = memfd_create("screencopy-floor", MFD_CLOEXEC);
            k->pixels = MAP_FAILED;
            if (k->fd >= 0 && ftruncate(k->fd, (off_t)k->size) == 0)
                k->pixels = mmap(NULL, k->size, PROT_READ, MAP_SHARED, k->fd, 0);
            if (k->pixels != MAP_FAILED) {
                k->pool = wl_shm_create_pool(g->shm, k->fd, (int32_t)k->size);
                k->buffer = wl_shm_pool_create_buffer(
                    k->pool, 0, (int32_t)c.width, (int32_t)c.height, (int32_t)c.stride, c.format);
            }
        }
        if (k->buffer) {
            start = nowUs();
            zwlr_screencopy_frame_v1_copy(frame, k->buffer);
            while (!c.ready && !c.failed)
                if (wl_display_dispatch(display) < 0)
                    break;
            *readyUs += nowUs() - start;
            result = c.ready ? 0 : 1;
        }
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    return result;
}
int main(int argc, char** argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 1;
    if (rounds < 1)
        rounds = 1;
    const int fresh = argc > 2 && strcmp(argv[2], "fresh") == 0;
    struct kept kept[kMaxOutputs];
    for (int i = 0; i < kMaxOutputs; ++i) {
        memset(&kept[i], 0, sizeof kept[i]);
        kept[i].fd = -1;
    }
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "screencopy_floor: no Wayland compositor (WAYLAND_DISPLAY)\n");
        return 1;
    }
    struct globals g = {0};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &g);
    wl_display_roundtrip(display);
    int status = 0;
    if (!g.shm || !g.manager || g.outputCount == 0) {
        fprintf(stderr, "screencopy_floor: no wl_shm, outputs or zwlr_screencopy_manager_v1\n");
        status = 1;
    }
    for (int r = 0; r < rounds && status == 0; ++r) {
        int64_t askUs = 0, readyUs = 0, start = nowUs();
        clock_t cpuStart = clock();
        for (int i = 0; i < g.outputCount && status == 0; ++i)
            status = copyOutput(display, &g, g.outputs[i], &kept[i], fresh, &askUs, &readyUs);
        if (rounds > 1 && status == 0)
            printf("%d %lld %lld %lld %lld\n", r, (long long)(nowUs() - start), (long long)askUs,
                   (long long)readyUs, (long long)(clock() - cpuStart) * 1000000 / CLOCKS_PER_SEC);
    }
    if (status)
        fprintf(stderr, "screencopy_floor: a copy failed\n");
    for (int i = 0; i < g.outputCount; ++i) {
        releaseKept(&kept[i]);
        wl_output_destroy(g.outputs[i]);
    }
    if (g.manager)
        zwlr_screencopy_manager_v1_destroy(g.manager);
    if (g.shm)
        wl_shm_destroy(g.shm);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
