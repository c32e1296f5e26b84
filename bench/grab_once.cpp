// One whole-desktop grab written to a BMP file, as a process of its own: the program's
// capture measured the way command-line screenshot tools are (start, connect, find the
// monitors, grab, write, exit), so that their times compare fairly. With ROUNDS > 1 it
// grabs that many times on the one connection first and prints each grab's wall time and
// this process's CPU time in microseconds, one "ROUND WALL_US CPU_US" line each, to stdout:
// the capture alone, without the process around it.
//
//     grab_once OUT.bmp [ROUNDS]
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/linux/session_choice.h"
#include "platform/providers/capture_provider.h"
#include "platform/wayland/screen_wayland.h"
#include "platform/x11/screen_x11.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: grab_once OUT.bmp [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc == 3 ? std::atoi(argv[2]) : 1;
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
    Monitors monitors;
    enumerateMonitors(monitors, nullptr);
    for (int round = 1; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const bool grabbed = grabDesktop(monitors.desktopExtent).size() > 1;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        const long long cpuUs = (std::clock() - cpuStart) * 1000000LL / CLOCKS_PER_SEC;
        if (!grabbed)
            break;
        std::printf("%d %lld %lld\n", round, static_cast<long long>(us.count()), cpuUs);
    }
    const auto bmp = grabDesktop(monitors.desktopExtent);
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
