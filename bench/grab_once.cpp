// One whole-desktop grab written to a BMP file, as a process of its own: the program's
// capture measured the way command-line screenshot tools are (start, connect, find the
// monitors, grab, write, exit), so that their times compare fairly.
//
//     grab_once OUT.bmp
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/linux/capture_provider.h"
#include "platform/linux/session_choice.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/x11/screen_x11.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: grab_once OUT.bmp\n");
        return 2;
    }
    // The provider of the session, as the program chooses it.
    if (platform::session::chooseSessionFromEnvironment() ==
        platform::session::SessionKind::Wayland) {
        std::string detail;
        if (platform::wayland::connect(detail) != platform::wayland::ConnectResult::Ready) {
            std::fprintf(stderr, "grab_once: %s\n", detail.c_str());
            return 1;
        }
        platform::session::installCapture(platform::wayland::captureProvider());
    } else {
        platform::session::installCapture(platform::x11::captureProvider());
    }
    enumerateMonitors(nullptr);
    const auto bmp = grabDesktop();
    if (bmp.size() <= 1) {
        std::fprintf(stderr, "grab_once: the grab failed (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bmp.data(), 1, bmp.size(), out) == bmp.size();
    const bool closed = std::fclose(out) == 0;
    return written && closed ? 0 : 1;
}
