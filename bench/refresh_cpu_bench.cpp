// Processor time of one whole refresh of the Linux program (grab, BMP, load, draw, paint,
// flush to the X server) in each display mode, the program's and the X server's together,
// against the floor: one bare MIT-SHM copy of the same area, counted the same way. Processor
// time rather than wall time, because the server does half of the work and a loaded machine
// stretches wall time without changing the work.
//
//     refresh_cpu_bench --server-pid PID [--rounds N] [--refreshes N] [--tsv]
//                       [--mode TEXT] [--floor-calls N]
//
// --mode measures only the display mode of that menu text (e.g. 1∶1), and --floor-calls sets
// the floor's batch size (40 per refresh): both for a profile of one mode.
// PID is the X server's (its threads' /proc scheduler counts are read before and after each
// batch). Run it on
// a private server, e.g. from bench/run-peers.sh. Prints figures; judges only against the
// goals it names.
#include "bench/bare_shm.h"
#include "bench/refresh_driver.h"
#include "capture/monitor_table.h"
#include "viewer/core_state.h"
#include "viewer/main_window.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Page faults of this process so far (minor and major): a buffer freshly faulted in costs
// one per page or huge page, which a buffer kept between refreshes does not.
long ownFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// User + system time of this process, all threads, in ms.
double ownCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// User + system time of another process in ms from its /proc stat: clock ticks (10 ms),
// so batches must be long. -1 when it cannot be read.
double processTicksMs(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name is in parentheses and may itself hold spaces: fields count from the
    // last ')'. Field 3 (state) comes first after it; utime and stime are fields 14 and 15.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double utime = -1, stime = -1;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stod(field);
        else if (n == 15)
            stime = std::stod(field);
    }
    if (utime < 0 || stime < 0)
        return -1;
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Processor time of another process in ms: the scheduler's own nanosecond count of every
// thread (/proc/PID/task/*/schedstat, first field), else the clock ticks of its stat.
double processCpuMs(long pid) {
    std::error_code error;
    double ns = 0;
    bool any = false;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        double running = 0;
        if (in >> running) {
            ns += running;
            any = true;
        }
    }
    return any ? ns / 1e6 : processTicksMs(pid);
}

struct Totals {
    double ownMs = 0, serverMs = 0;
    long count = 0, faults = 0;
    std::vector<double> wallMs;

    double ownPer() const { return count ? ownMs / double(count) : 0; }
    double serverPer() const { return count ? serverMs / double(count) : 0; }
    double totalPer() const { return ownPer() + serverPer(); }
    double faultsPer() const { return count ? double(faults) / double(count) : 0; }
    double medianWall() const {
        std::vector<double> v = wallMs;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

// Runs `count` steps and adds the processor time of this process and of the server.
template <class Step> bool measure(Totals& totals, long serverPid, int count, Step step) {
    const double own0 = ownCpuMs(), server0 = processCpuMs(serverPid);
    const long faults0 = ownFaults();
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (!step())
            return false;
        totals.wallMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    totals.ownMs += ownCpuMs() - own0;
    totals.serverMs += processCpuMs(serverPid) - server0;
    totals.faults += ownFaults() - faults0;
    totals.count += count;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* pidText = bench::option(argc, argv, "--server-pid");
    const long serverPid = pidText ? std::atol(pidText) : 0;
    if (serverPid <= 0 || processCpuMs(serverPid) < 0) {
        std::fprintf(stderr, "refresh_cpu_bench: --server-pid PID of the X server is needed\n");
        return 2;
    }
    const char* roundsText = bench::option(argc, argv, "--rounds");
    const char* refreshesText = bench::option(argc, argv, "--refreshes");
    const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : 3);
    const int refreshes = std::max(1, refreshesText ? std::atoi(refreshesText) : 25);
    const bool tsv = bench::flagged(argc, argv, "--tsv");
    const char* onlyMode = bench::option(argc, argv, "--mode");
    auto measured = [onlyMode](size_t m) {
        return !onlyMode || std::string_view(onlyMode) == bench::kModes[m].name;
    };

    // An X11 benchmark: on X11 whatever the session.
    platform::session::LinuxSession session(
        argc, argv, {.kind = platform::session::SessionKind::X11, .captureTrigger = false});
    if (const int code = session.start())
        return code;
    startViewer();
    QWidget* canvas = platform::qt::mainWidgets().canvas;
    if (!canvas) {
        std::fprintf(stderr, "refresh_cpu_bench: the main window did not open\n");
        return 1;
    }
    const int32_t width = core::state().monitors.desktopExtent.width(),
                  height = core::state().monitors.desktopExtent.height();
    bench::BareShm bare(width, height);
    if (!bare.ready()) {
        std::fprintf(stderr, "refresh_cpu_bench: MIT-SHM is not usable on this display\n");
        return 1;
    }

    // A copy takes well under a millisecond: the floor's batches are longer, so that the
    // time around them (reading the counters) stays negligible.
    const char* floorText = bench::option(argc, argv, "--floor-calls");
    const int floorCalls =
        std::max(1, floorText ? std::atoi(floorText) : std::max(100, refreshes * 40));
    bench::PaintWatch watch(canvas);
    Totals floor;
    Totals modes[std::size(bench::kModes)];
    bool ok = true;
    // Rounds alternate floor and modes, so that a change of the machine's load during the
    // run falls on all of them alike.
    for (int round = 0; round < rounds && ok; ++round) {
        bare.grab();
        ok = measure(floor, serverPid, floorCalls, [&] { return bare.grab(); });
        for (size_t m = 0; m < std::size(bench::kModes) && ok; ++m) {
            if (!measured(m))
                continue;
            bench::chooseMode(bench::kModes[m]);
            // Warm-up: the first refresh of a size makes the buffers and scaled images.
            for (int i = 0; i < 2 && ok; ++i)
                ok = watch.refreshAndExpose();
            ok = ok &&
                 measure(modes[m], serverPid, refreshes, [&] { return watch.refreshAndExpose(); });
        }
    }
    if (!ok) {
        std::fprintf(stderr, "refresh_cpu_bench: a refresh was not painted (or a grab failed)\n");
        return 1;
    }

    const double floorCpu = floor.totalPer();
    const QSize client = platform::qt::mainWidgets().window->size();
    if (tsv) {
        std::printf("desktop\t%dx%d\tclient\t%dx%d\n", width, height, client.width(),
                    client.height());
        std::printf("floor\t%.3f\t%.3f\t%.3f\t%.3f\t%.1f\n", floor.ownPer(), floor.serverPer(),
                    floorCpu, floor.medianWall(), floor.faultsPer());
    } else {
        std::printf("desktop %d x %d, window client %d x %d, %d rounds of %d refreshes per mode\n",
                    width, height, client.width(), client.height(), rounds, refreshes);
        std::printf("%-26s %10s %10s %10s %10s %8s %8s %s\n", "processor ms per refresh", "program",
                    "X server", "together", "wall med.", "faults", "x floor", "goal");
        std::printf("%-26s %10.3f %10.3f %10.3f %10.3f %8.1f\n", "floor: bare SHM get-image",
                    floor.ownPer(), floor.serverPer(), floorCpu, floor.medianWall(),
                    floor.faultsPer());
    }
    for (size_t m = 0; m < std::size(bench::kModes); ++m) {
        if (!measured(m))
            continue;
        const Totals& t = modes[m];
        const double ratio = floorCpu > 0 ? t.totalPer() / floorCpu : 0;
        const double goal = m == 0 ? 6 : 15;
        const char* verdict = ratio <= goal ? "met" : "not met";
        if (tsv)
            std::printf("mode\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%.2f\t%.0f\t%s\t%.1f\n",
                        bench::kModes[m].name, t.ownPer(), t.serverPer(), t.totalPer(),
                        t.medianWall(), ratio, goal, verdict, t.faultsPer());
        else
            std::printf("%-26s %10.3f %10.3f %10.3f %10.3f %8.1f %8.2f <= %.0f %s\n",
                        bench::kModes[m].name, t.ownPer(), t.serverPer(), t.totalPer(),
                        t.medianWall(), t.faultsPer(), ratio, goal, verdict);
    }
    return 0;
}
