// Memory across live refreshes of the Linux program: the real viewer on the Qt backend
// grabs the whole desktop and draws it again and again; the resident set size before and
// after shows whether a refresh leaves anything behind. Run it on an X display, e.g.
//     tests/harness/xvfb.sh --layout two --depth 24 --wm -- build/linux/bench/qt_refresh_bench
// Prints figures; asserts nothing.
#include "platform/qt/session_qt.h"
#include "viewer/main_window.h"
#include "viewer/refresh.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    platform::qt::prepareProcess();
    if (!platform::qt::x11Reachable())
        return platform::qt::reportNoX11(argc, argv);
    QApplication application(argc, argv);
    const platform::qt::X11Session session(application);
    if (!session.usable())
        return 1;
    startViewer();

    constexpr int kWarmUp = 50;
    constexpr int kRefreshes = 2000;
    for (int i = 0; i < kWarmUp; ++i)
        manualRefresh();
    const long before = residentKiB();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRefreshes; ++i)
        manualRefresh();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = residentKiB();
    std::printf("whole-desktop refreshes: %d after %d to warm up\n", kRefreshes, kWarmUp);
    std::printf("resident set before: %ld KiB, after: %ld KiB, difference: %+ld KiB\n", before,
                after, after - before);
    std::printf("time per refresh (grab, load, draw, paint): %.2f ms\n",
                1000.0 * seconds / kRefreshes);
    return 0;
}
