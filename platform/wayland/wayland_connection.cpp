// The wlroots capture's connection and the parts its two protocols share
// (wayland_connection.h): the kept wl_shm buffers, the objects' release, waiting for events.
#include "platform/wayland/wayland_connection.h"

#include "platform/common/last_error.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform::wayland {

// Owns the connection's Wayland objects and shared-memory buffers, and waits for events with a
// deadline. keptBuffer() reuses an output's buffer while format, size and stride match, and
// otherwise has ShmBuffer::create() build another. The destructors release whatever was acquired,
// so a half-finished setup needs no cleanup of its own. dispatchUntil() is where listeners run, on
// the calling thread.
ShmBuffer::~ShmBuffer() {
    if (buffer)
        wl_buffer_destroy(buffer);
    if (pool)
        wl_shm_pool_destroy(pool);
    if (data != MAP_FAILED)
        munmap(data, size);
    if (fd >= 0)
        close(fd);
}

bool ShmBuffer::create(wl_shm* shm, uint32_t f, int32_t w, int32_t h, int32_t s) {
    format = f;
    width = w;
    height = h;
    stride = s;
    size = size_t(stride) * size_t(height);
    // The upper limit exists because wl_shm_create_pool() takes the size as int32_t. A stride of
    // 15360 with 2160 rows gives 33177600 bytes, well within it.
    if (width <= 0 || height <= 0 || size == 0 || size > size_t(INT32_MAX)) {
        keepCopyError("wl_shm buffer", 0,
                      "the compositor asks for a buffer of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels, stride " + std::to_string(stride));
        return false;
    }
    fd = memfd_create("quenvale-capture", MFD_CLOEXEC);
    if (fd < 0) {
        common::keepErrnoError("memfd_create", errno);
        return false;
    }
    // A new memfd has length zero; touching mapped pages beyond the file's end would raise SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        common::keepErrnoError("ftruncate", errno);
        return false;
    }
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        common::keepErrnoError("mmap", errno);
        return false;
    }
    pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
    buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    return buffer != nullptr;
}

Output::~Output() {
    buffer.reset();
    if (captureSource)
        ext_image_capture_source_v1_destroy(captureSource);
    if (xdgOutput)
        zxdg_output_v1_destroy(xdgOutput);
    if (output)
        wl_output_destroy(output);
}

Connection::~Connection() {
    // Outputs go first and the display last, because every proxy must be destroyed before
    // wl_display_disconnect().
    outputs.clear();
    if (screencopy)
        zwlr_screencopy_manager_v1_destroy(screencopy);
    if (outputSources)
        ext_output_image_capture_source_manager_v1_destroy(outputSources);
    if (imageCopies)
        ext_image_copy_capture_manager_v1_destroy(imageCopies);
    if (xdgOutputs)
        zxdg_output_manager_v1_destroy(xdgOutputs);
    if (shm)
        wl_shm_destroy(shm);
    if (registry)
        wl_registry_destroy(registry);
    if (display)
        wl_display_disconnect(display);
}

bool dispatchUntil(wl_display* display, const std::function<bool()>& done,
                   Clock::time_point deadline) {
    while (!done()) {
        // prepare_read fails while events are still queued, so they are dispatched until the queue
        // is empty.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        // The events just dispatched may have met the condition; polling now could wait for an
        // event that never comes.
        if (done()) {
            // A successful prepare_read must be followed by a read or a cancel, so each early exit
            // below cancels too.
            wl_display_cancel_read(display);
            return true;
        }
        // Requests sit in a client-side buffer until flushed; the compositor could not answer one
        // it never received.
        wl_display_flush(display);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        // A timeout or an interrupting signal goes round again, where the remaining time is
        // computed afresh and ends the wait once it is used up.
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR)
                return false;
            continue;
        }
        // Reading only queues the events; dispatching them runs the listeners that can make done()
        // true.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return wl_display_get_error(display) == 0;
}

ShmBuffer* keptBuffer(Connection& c, Output& output, uint32_t format, int32_t width, int32_t height,
                      int32_t stride) {
    std::unique_ptr<ShmBuffer>& buffer = output.buffer;
    if (!buffer || !buffer->fits(format, width, height, stride)) {
        buffer = std::make_unique<ShmBuffer>();
        if (!buffer->create(c.shm, format, width, height, stride)) {
            // Drops the partly built buffer, so the next grab starts from none.
            buffer.reset();
            return nullptr;
        }
    }
    return buffer.get();
}

void keepCopyError(std::string where, int64_t code, std::string text) {
    common::keepError({std::move(where), code, std::move(text)});
}

} // namespace platform::wayland
