// The floor of every screen grab on X11: one xcb_shm_get_image of the root area into a
// segment attached beforehand, on a connection of its own, with nothing converted or copied
// afterwards. What a grab costs beyond this is the program's own work.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstdlib>

namespace bench {

class BareShm {
public:
    BareShm(int32_t width, int32_t height) : width_(width), height_(height) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return;
        void* address = shmat(id, nullptr, 0);
        // Marked for removal at once: the segment goes with the last detach, also when the
        // process dies.
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return;
        address_ = address;
        seg_ = xcb_generate_id(connection_);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, seg_, id, 0));
        attached_ = error == nullptr;
        std::free(error);
    }
    ~BareShm() {
        if (attached_)
            std::free(xcb_request_check(connection_, xcb_shm_detach_checked(connection_, seg_)));
        if (address_)
            shmdt(address_);
        xcb_disconnect(connection_);
    }
    BareShm(const BareShm&) = delete;
    BareShm& operator=(const BareShm&) = delete;

    bool ready() const { return attached_; }

    bool grab() {
        xcb_generic_error_t* error = nullptr;
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
            connection_,
            xcb_shm_get_image(connection_, root_, 0, 0, static_cast<uint16_t>(width_),
                              static_cast<uint16_t>(height_), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg_,
                              0),
            &error);
        const bool ok = reply != nullptr;
        std::free(reply);
        std::free(error);
        return ok;
    }

    // The same area through plain GetImage, what a display without MIT-SHM costs.
    bool grabPlain() {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0,
                          static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), ~0u),
            nullptr);
        const bool ok = reply != nullptr;
        std::free(reply);
        return ok;
    }

private:
    int32_t width_, height_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    void* address_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    bool attached_ = false;
};

} // namespace bench
