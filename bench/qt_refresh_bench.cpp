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
#include "platform/qt/session_qt.h"
#include "platform/window.h"
#include "viewer/context_menu.h"
#include "viewer/main_window.h"
#include "viewer/refresh.h"
#include "viewer/view_state.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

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

// The run's progress. Refreshes are counted whoever asked for them: a refresh that outlasts
// the period leaves the timer due whenever a tick processes pending events, and then the
// timer refreshes in place of the fired ticks. So checkpoints are also taken, and the run
// ended, from the timer's side.
struct Soak {
    long target = 0; // refreshes after the warm-up
    std::string serverStatus;
    long fired = 0;      // fired ticks that have returned
    long timerTicks = 0; // the timer's ticks that reached it
    int next = 0;        // the next checkpoint: 0 the warm-up, 1 ... 4 the quarters
    bool finished = false;
    Figures before, after;
    long firedBefore = 0, ticksBefore = 0; // at the warm-up's checkpoint
    long firedAfter = 0, ticksAfter = 0;   // at the last one
    Clock::time_point segmentStart;
    long segmentTotal = 0;
    double seconds = 0; // time spent refreshing, the checkpoints' own counting left out
};
Soak soak;

long threshold(int checkpoint) {
    return kWarmUp + soak.target * checkpoint / 4;
}

// Called only where every refresh so far has ended: after a fired tick, and when the timer's
// next tick arrives (before the refresh it asks for).
void observe() {
    const long total = soak.fired + soak.timerTicks;
    while (!soak.finished && total >= threshold(soak.next)) {
        const auto now = Clock::now();
        if (soak.next == 0) {
            soak.before = figures(soak.serverStatus);
            soak.firedBefore = soak.fired;
            soak.ticksBefore = soak.timerTicks;
            printRow("warm-up", 0, 0, soak.before, 0.0);
        } else {
            const double segment = std::chrono::duration<double>(now - soak.segmentStart).count();
            soak.seconds += segment;
            soak.after = figures(soak.serverStatus);
            const long done = total - kWarmUp;
            printRow(std::to_string(done).c_str(), soak.fired - soak.firedBefore,
                     soak.timerTicks - soak.ticksBefore, soak.after,
                     1000.0 * segment / static_cast<double>(total - soak.segmentTotal));
        }
        soak.segmentTotal = total;
        soak.segmentStart = Clock::now();
        if (++soak.next > 4) {
            soak.finished = true;
            soak.firedAfter = soak.fired;
            soak.ticksAfter = soak.timerTicks;
            // The fired tick now in progress returns once the timer no longer comes due.
            pauseRefresh();
        }
    }
}

// The live-refresh timer's own ticks: timer events that reach a QTimer running with the
// refresh period. The viewer's window has no other such timer.
class TickCounter : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer)
            if (const auto* timer = qobject_cast<QTimer*>(receiver))
                if (timer->interval() == kPeriodMs && timer->isActive() &&
                    platform::timerPeriod(platform::Timer::时钟2) != 0) {
                    observe();
                    if (!soak.finished)
                        ++soak.timerTicks;
                }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::qt::prepareProcess();
    if (!platform::qt::x11Reachable())
        return platform::qt::reportNoX11(argc, argv);
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const long refreshes = arguments.size() > 1 ? arguments[1].toLong() : kDefaultRefreshes;
    const std::string serverStatus =
        arguments.size() > 2 ? "/proc/" + arguments[2].toStdString() + "/status" : "";
    if (refreshes < 4) {
        std::fprintf(stderr, "usage: qt_refresh_bench [REFRESHES (at least 4) [XSERVER_PID]]\n");
        return 2;
    }
    const platform::qt::X11Session session(application);
    if (!session.usable())
        return 1;
    startViewer();
    const Figures atStart = figures(serverStatus);

    // Live refresh as the user starts it: "500", then "开始", on the whole desktop.
    setRefreshPeriod(kPeriodMs);
    startRefresh();
    if (selectedMonitor != 0 || platform::timerPeriod(platform::Timer::时钟2) != kPeriodMs ||
        platform::timerPeriod(platform::Timer::时钟1) != 0 || !platform::menuChecked(menu::开始)) {
        std::fprintf(stderr, "qt_refresh_bench: live refresh of the desktop did not start\n");
        return 2;
    }
    TickCounter counter;
    application.installEventFilter(&counter);
    const auto tick = [] { platform::common::onNativeTimerTick(platform::Timer::时钟2); };

    std::printf("Linux program (Qt on X11), %dx%d desktop: live refresh of the whole desktop "
                "started at %d ms;\n%ld refreshes after %d to warm up: its tick handler (时钟2) "
                "fired back to back, the running timer's own ticks (+timer) counted in.\n",
                desktopExtent.width(), desktopExtent.height(), kPeriodMs, refreshes, kWarmUp);
    printHeader();
    printRow("start", 0, 0, atStart, 0.0);

    soak.target = refreshes;
    soak.serverStatus = serverStatus;
    while (!soak.finished) {
        tick();
        ++soak.fired;
        observe();
    }
    application.removeEventFilter(&counter);
    const Figures& before = soak.before;
    const Figures& after = soak.after;
    const long fired = soak.firedAfter - soak.firedBefore;
    const long timerTicks = soak.ticksAfter - soak.ticksBefore;
    const long total = fired + timerTicks;
    const double seconds = soak.seconds;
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
