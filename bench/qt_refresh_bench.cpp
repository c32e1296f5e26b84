// The soak of the Linux program: the real viewer on the Qt backend with live refresh started
// at its shortest period, 500 ms, on the whole desktop, and the refresh timer's tick handled
// back to back until 10 000 refreshes (unless told otherwise) have run, so that hours of live
// refresh take minutes. Each tick is the native timer's own entry
// (platform::common::onNativeTimerTick for 时钟2): pending events, grab, load, draw, unload.
// The timer itself keeps running meanwhile; its real ticks (at most two a second) refresh
// too, are counted and count towards the total.
//
// At a few checkpoints it prints what the process holds: resident set (VmRSS) and its peak
// (VmHWM), open file descriptors, System V shared memory segments it made, and, when the X
// server's PID is given, the server's resident set (pixmaps and pictures a client leaks grow
// the server, not the client). Run it with bench/run-soak.sh, or on any X display:
//     qt_refresh_bench [REFRESHES [XSERVER_PID]]
// Exit status 1 when descriptors or segments grew over the run (those counts are exact);
// memory figures are printed for a person to judge.
#include "capture/monitor_table.h"
#include "platform/common/entry.h"
#include "platform/linux/linux_session.h"
#include "platform/window.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/main_window.h"
#include "viewer/refresh.h"

#include "soak_checkpoints.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int kPeriodMs = 500;
constexpr int kWarmUp = 50;
constexpr int kDefaultRefreshes = 10000;

// A "Vm...:" line of /proc/PID/status in KiB, -1 when it is missing.
long statusKiB(const std::string& status, const char* field) {
    std::ifstream in(status);
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

long openDescriptors() {
    long count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? -1 : count;
}

// Segments in /proc/sysvipc/shm whose creator is this process (the grab's MIT-SHM buffers).
long sharedSegments() {
    std::ifstream in("/proc/sysvipc/shm");
    std::string line;
    std::getline(in, line); // the column names
    long count = 0;
    const long self = static_cast<long>(getpid());
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, size = 0, creator = 0;
        std::string perms;
        if (fields >> key >> id >> perms >> size >> creator && creator == self)
            ++count;
    }
    return count;
}

struct Figures {
    long rssKiB = 0;
    long peakKiB = 0;
    long descriptors = 0;
    long segments = 0;
    long serverKiB = -1;
};

Figures figures(const std::string& serverStatus) {
    Figures f;
    f.rssKiB = statusKiB("/proc/self/status", "VmRSS");
    f.peakKiB = statusKiB("/proc/self/status", "VmHWM");
    f.descriptors = openDescriptors();
    f.segments = sharedSegments();
    if (!serverStatus.empty())
        f.serverKiB = statusKiB(serverStatus, "VmRSS");
    return f;
}

void printHeader() {
    std::printf("%-10s %9s %7s %9s %9s %5s %4s %10s %8s\n", "refreshes", "fired", "+timer",
                "VmRSS KiB", "VmHWM KiB", "fds", "shm", "Xvfb KiB", "ms/refr");
}

void printRow(const char* name, long fired, long timerTicks, const Figures& f,
              double msPerRefresh) {
    std::printf("%-10s %9ld %7ld %9ld %9ld %5ld %4ld %10ld %8.2f\n", name, fired, timerTicks,
                f.rssKiB, f.peakKiB, f.descriptors, f.segments, f.serverKiB, msPerRefresh);
    std::fflush(stdout);
}

// The run's checkpoints; made by main once the figures can be read.
std::optional<bench::SoakCheckpoints<Figures>> soak;

// The live-refresh timer's own ticks: timer events that reach a QTimer running with the
// refresh period. The viewer's window has no other such timer.
class TickCounter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            if (const auto* timer = qobject_cast<QTimer*>(receiver))
                if (timer->interval() == kPeriodMs && timer->isActive() &&
                    platform::timerPeriod(platform::Timer::时钟2) != 0) {
                    soak->observe();
                    soak->timerTick();
                }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    // An X11 benchmark: on X11 whatever the session.
    platform::session::LinuxSession session(
        argc, argv, {.kind = platform::session::SessionKind::X11, .captureTrigger = false});
    if (const int code = session.start())
        return code;
    const QStringList arguments = QApplication::arguments();
    const long refreshes = arguments.size() > 1 ? arguments[1].toLong() : kDefaultRefreshes;
    const std::string serverStatus =
        arguments.size() > 2 ? "/proc/" + arguments[2].toStdString() + "/status" : "";
    if (refreshes < 4) {
        std::fprintf(stderr, "usage: qt_refresh_bench [REFRESHES (at least 4) [XSERVER_PID]]\n");
        return 2;
    }
    startViewer();
    const Figures atStart = figures(serverStatus);

    // Live refresh as the user starts it: "500", then "开始", on the whole desktop.
    setRefreshPeriod(kPeriodMs);
    startRefresh();
    if (core::state().selectedMonitor != 0 ||
        platform::timerPeriod(platform::Timer::时钟2) != kPeriodMs ||
        platform::timerPeriod(platform::Timer::时钟1) != 0 || !platform::menuChecked(menu::开始)) {
        std::fprintf(stderr, "qt_refresh_bench: live refresh of the desktop did not start\n");
        return 2;
    }
    TickCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    const auto tick = [] { platform::common::onNativeTimerTick(platform::Timer::时钟2); };

    std::printf("Linux program (Qt on X11), %dx%d desktop: live refresh of the whole desktop "
                "started at %d ms;\n%ld refreshes after %d to warm up: its tick handler (时钟2) "
                "fired back to back, the running timer's own ticks (+timer) counted in.\n",
                core::state().monitors.desktopExtent.width(),
                core::state().monitors.desktopExtent.height(), kPeriodMs, refreshes, kWarmUp);
    printHeader();
    printRow("start", 0, 0, atStart, 0.0);

    soak.emplace(
        kWarmUp, refreshes, [&serverStatus] { return figures(serverStatus); }, printRow);
    while (!soak->finished()) {
        tick();
        soak->fired();
        soak->observe();
    }
    QApplication::instance()->removeEventFilter(&counter);
    const Figures& before = soak->before();
    const Figures& after = soak->after();
    const long fired = soak->firedTicks();
    const long timerTicks = soak->timerTicks();
    const long total = fired + timerTicks;
    const double seconds = soak->seconds();
    const double msPerRefresh = 1000.0 * seconds / static_cast<double>(total);

    std::printf("%ld refreshes (%ld fired ticks + %ld timer ticks) in %.1f s: %.2f ms per "
                "refresh; since the warm-up VmRSS %+ld KiB, Xvfb %+ld KiB, fds %+ld, shm %+ld\n",
                total, fired, timerTicks, seconds, msPerRefresh, after.rssKiB - before.rssKiB,
                after.serverKiB - before.serverKiB, after.descriptors - before.descriptors,
                after.segments - before.segments);
    // One line for bench/run-soak.sh.
    std::printf("soak-result refreshes=%ld fired=%ld timer=%ld seconds=%.1f ms=%.2f rss_before=%ld "
                "rss_after=%ld hwm=%ld fds_before=%ld fds_after=%ld shm_before=%ld "
                "shm_after=%ld xserver_before=%ld xserver_after=%ld\n",
                total, fired, timerTicks, seconds, msPerRefresh, before.rssKiB, after.rssKiB,
                after.peakKiB, before.descriptors, after.descriptors, before.segments,
                after.segments, before.serverKiB, after.serverKiB);
    const bool leaked = after.descriptors > before.descriptors || after.segments > before.segments;
    return leaked ? 1 : 0;
}
