// MIT-SHM segments and image requests for the root window's pixels.
#include "platform/x11/root_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform::x11 {

// One shared-memory segment attached on both sides. Removed from the system as soon as the
// server has attached it, so it disappears by itself once both sides detach, even if the
// process dies.
class ShmSegment {
public:
    ShmSegment() = default;
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;
    ~ShmSegment() { release(false); }

    // false when the server cannot attach it (e.g. it runs on another machine); everything
    // made so far is released again.
    bool create(xcb_connection_t* c, size_t bytes) {
        release(true);
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const uint32_t seg = xcb_generate_id(c);
        const uint8_t error =
            seg == ~0u ? 0 : requestError(c, xcb_shm_attach_checked(c, seg, id, 0));
        shmctl(id, IPC_RMID, nullptr);
        if (seg == ~0u || error != 0) {
            shmdt(address);
            return false;
        }
        connection_ = c;
        seg_ = seg;
        address_ = static_cast<uint8_t*>(address);
        size_ = bytes;
        return true;
    }

    // `talk`: the server may still be asked to detach; otherwise it does so by itself when
    // the connection closes.
    void release(bool talk) {
        if (!address_)
            return;
        if (talk)
            requestError(connection_, xcb_shm_detach_checked(connection_, seg_));
        shmdt(address_);
        connection_ = nullptr;
        address_ = nullptr;
        size_ = 0;
    }

    xcb_shm_seg_t id() const { return seg_; }
    const uint8_t* data() const { return address_; }
    size_t size() const { return size_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    uint8_t* address_ = nullptr;
    size_t size_ = 0;
};

namespace {

// The segment is kept between grabs and only grown: live refresh grabs the same area again
// and again, and a fresh segment each time would cost the server a page fault per 4 KiB.
class ShmCache {
public:
    static ShmCache& instance() {
        static ShmCache cache;
        return cache;
    }

    ShmCache(const ShmCache&) = delete;
    ShmCache& operator=(const ShmCache&) = delete;

    // A segment of at least `bytes` attached on `c`; nullptr when SHM cannot be used there.
    const ShmSegment* segmentFor(xcb_connection_t* c, size_t bytes) {
        if (c != connection_) {
            segment_.release(false);
            connection_ = c;
            usable_ = hasShm(c);
        }
        if (!usable_)
            return nullptr;
        if (segment_.data() && segment_.size() >= bytes)
            return &segment_;
        constexpr size_t kGrain = size_t(1) << 20;
        const size_t rounded = (bytes + kGrain - 1) / kGrain * kGrain;
        if (segment_.create(c, rounded))
            return &segment_;
        // An X server that cannot attach our memory is not on this machine: plain GetImage
        // from now on for this connection.
        usable_ = false;
        return nullptr;
    }

private:
    ShmCache() { addReleaseHook(&onConnectionReleased); }
    // Only the local mapping: at exit the connection may already be gone.
    ~ShmCache() { removeReleaseHook(&onConnectionReleased); }

    static void onConnectionReleased(xcb_connection_t* c, bool talk) {
        ShmCache& self = instance();
        if (self.connection_ != c)
            return;
        self.segment_.release(talk);
        self.connection_ = nullptr;
        self.usable_ = false;
    }

    static bool hasShm(xcb_connection_t* c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        if (!ext || !ext->present)
            return false;
        return bool(waitForReply(c, xcb_shm_query_version(c), xcb_shm_query_version_reply));
    }

    ShmSegment segment_;
    xcb_connection_t* connection_ = nullptr;
    bool usable_ = false;
};

} // namespace

ImageQuestion askRootImage(const Display& d, const PixelFormat& format, const ScreenRect& area) {
    xcb_connection_t* c = d.connection;
    ImageQuestion q;
    q.area = area;
    const int32_t width = area.right - area.left, height = area.bottom - area.top;
    q.bytes = format.rowBytes(width) * size_t(height);
    const auto x16 = static_cast<int16_t>(area.left), y16 = static_cast<int16_t>(area.top);
    const auto w16 = static_cast<uint16_t>(width), h16 = static_cast<uint16_t>(height);
    q.segment = ShmCache::instance().segmentFor(c, q.bytes);
    if (q.segment) {
        q.shm = true;
        q.shmCookie = xcb_shm_get_image(c, d.screen->root, x16, y16, w16, h16, ~0u,
                                        XCB_IMAGE_FORMAT_Z_PIXMAP, q.segment->id(), 0);
    } else {
        q.plainCookie =
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d.screen->root, x16, y16, w16, h16, ~0u);
    }
    return q;
}

bool receiveRootImage(const Display& d, const PixelFormat& format, const ImageQuestion& q,
                      RootImage& image) {
    xcb_connection_t* c = d.connection;
    image.pixels.stride = format.rowBytes(q.area.right - q.area.left);
    image.pixels.area = q.area;
    if (q.shm) {
        const auto reply = waitForReply(c, q.shmCookie, xcb_shm_get_image_reply);
        if (!reply || reply->size < q.bytes)
            return false;
        image.pixels.data = q.segment->data();
        return true;
    }
    auto reply = waitForReply(c, q.plainCookie, xcb_get_image_reply);
    if (!reply || size_t(xcb_get_image_data_length(reply.get())) < q.bytes)
        return false;
    image.plainReply = std::move(reply.value);
    image.pixels.data = xcb_get_image_data(image.plainReply.get());
    return true;
}

} // namespace platform::x11
