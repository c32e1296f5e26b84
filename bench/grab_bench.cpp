// How long a whole-desktop grab takes against the bare MIT-SHM copy of the same area that
// it cannot do without, in the same run on the same X server, and where the rest goes.
// Run it on a private Xvfb through bench/run-grab-bench.sh; it prints figures, it judges
// nothing.
#include "capture/bitmap_info.h"
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/screen.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The fastest round: on a machine shared with other work, the figure least disturbed by it.
double fastest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// The reference: one xcb_shm_get_image of the area into a segment attached beforehand, on
// a connection of its own. Nothing is converted or copied afterwards.
class BareShm {
public:
    BareShm(int32_t width, int32_t height) : width_(width), height_(height) {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const size_t bytes = size_t(width) * size_t(height) * 4;
        id_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id_ < 0)
            return;
        void* address = shmat(id_, nullptr, 0);
        shmctl(id_, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return;
        address_ = address;
        seg_ = xcb_generate_id(connection_);
        xcb_generic_error_t* error =
            xcb_request_check(connection_, xcb_shm_attach_checked(connection_, seg_, id_, 0));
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
    int id_ = -1;
    void* address_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    bool attached_ = false;
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    enumerateMonitors(nullptr);
    const int32_t width = desktopExtent.width(), height = desktopExtent.height();
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "grab_bench: no monitors (is DISPLAY set?)\n");
        return 1;
    }
    BareShm bare(width, height);
    if (!bare.ready()) {
        std::fprintf(stderr, "grab_bench: MIT-SHM is not usable on this display\n");
        return 1;
    }

    // Warm-up: the first grab makes the backend's segment and the allocator's big blocks.
    for (int i = 0; i < 3; ++i) {
        grabDesktop();
        bare.grab();
    }

    std::vector<double> grab, shm, plain, build, copy, assemble;
    size_t bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        // Interleaved, so that both see the same machine load.
        grab.push_back(millisecondsOf([&] { bytes = grabDesktop().size(); }));
        shm.push_back(millisecondsOf([&] { bare.grab(); }));
        // The parts a grab's time can be told apart into, one at a time: a zeroed block, the
        // copy of the screen into it, and a file header put in front of a copy of it. The
        // grab itself now does only the middle one, straight into its unzeroed BMP file;
        // the other two show what the passes it no longer makes would cost.
        BitmapInfoBlock block;
        build.push_back(
            millisecondsOf([&] { buildInfoBlock(width, height, displayBitCount(), block); }));
        copy.push_back(millisecondsOf([&] { platform::copyScreenArea(0, 0, block); }));
        assemble.push_back(millisecondsOf([&] { bytes = makeBmpImage(block).size(); }));
        if (i % 4 == 0)
            plain.push_back(millisecondsOf([&] { bare.grabPlain(); }));
    }

    const double g = median(grab), s = median(shm);
    std::printf("desktop %d x %d at %d bits, %zu bytes, %d rounds (medians)\n", width, height,
                displayBitCount(), bytes, rounds);
    std::printf("  grabDesktop            %8.3f ms\n", g);
    std::printf("  bare SHM get-image     %8.3f ms\n", s);
    std::printf("  ratio                  %8.2f  (goal: at most 2)\n", s > 0 ? g / s : 0.0);
    std::printf("  stages of a grab:\n");
    std::printf("    buildInfoBlock       %8.3f ms\n", median(build));
    std::printf("    copyScreenArea       %8.3f ms\n", median(copy));
    std::printf("    makeBmpImage         %8.3f ms\n", median(assemble));
    std::printf("  plain GetImage         %8.3f ms (for a display without MIT-SHM)\n",
                median(plain));
    const double gMin = fastest(grab), sMin = fastest(shm);
    std::printf("  fastest rounds:\n");
    std::printf("    grabDesktop          %8.3f ms\n", gMin);
    std::printf("    bare SHM get-image   %8.3f ms\n", sMin);
    std::printf("    ratio                %8.2f\n", sMin > 0 ? gMin / sMin : 0.0);
    return 0;
}
