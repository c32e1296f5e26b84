// The most memory one whole-desktop refresh of the Linux program needs at once, in each
// display mode, measured in frames: a frame is the grab's BMP file at the display's pixel
// size (14 + 40 header bytes + width x height x 4 bytes at depth 24, whose pixels are 32
// bits). The backing image (the canvas's own picture, kept between refreshes) is there
// before the refresh and counted apart.
//
//     refresh_memory_bench [--refreshes N] [--tsv]
//
// Two views: the C heap, counted block by block by this executable's own malloc (so that
// Qt's and the program's buffers are both seen), peak minus the level before the refresh;
// and the kernel's peak resident set (VmHWM, reset through /proc/self/clear_refs before each
// refresh) minus the resident set before it, which also sees memory the heap does not hand
// out (Qt's shared-memory backing store, the grab's segment) when it is first touched.
#include "bench/heap_meter.h"
#include "bench/refresh_driver.h"
#include "capture/monitor_table.h"
#include "viewer/core_state.h"
#include "viewer/main_window.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
long long statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// Makes VmHWM start again from the present resident set. False where the kernel refuses.
bool resetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

struct Peaks {
    long long heap = 0;         // peak heap bytes above the level before the refresh
    long long resident = 0;     // peak resident bytes above the resident set before it
    long long residentPeak = 0; // the process's whole resident set at its peak
};

} // namespace

int main(int argc, char** argv) {
    const char* refreshesText = bench::option(argc, argv, "--refreshes");
    const int refreshes = std::max(1, refreshesText ? std::atoi(refreshesText) : 5);
    const bool tsv = bench::flagged(argc, argv, "--tsv");

    // An X11 benchmark: on X11 whatever the session.
    platform::session::LinuxSession session(
        argc, argv, {.kind = platform::session::SessionKind::X11, .captureTrigger = false});
    if (const int code = session.start())
        return code;
    startViewer();
    platform::qt::CanvasWidget* canvas = platform::qt::mainWidgets().canvas;
    if (!canvas) {
        std::fprintf(stderr, "refresh_memory_bench: the main window did not open\n");
        return 1;
    }
    const long long width = core::state().monitors.desktopExtent.width(),
                    height = core::state().monitors.desktopExtent.height();
    const long long frame = 54 + width * height * 4;
    const bool residentPeakResets = resetResidentPeak();

    bench::PaintWatch watch(canvas);
    if (tsv)
        std::printf("desktop\t%lldx%lld\tframe\t%lld\n", width, height, frame);
    else
        std::printf("desktop %lld x %lld, frame %lld bytes; the most of %d refreshes per mode\n"
                    "%-12s %12s %14s %8s %14s %14s %10s\n",
                    width, height, frame, refreshes, "mode", "backing B", "heap peak B", "frames",
                    "resident +B", "peak RSS B", "goal");
    for (const bench::ModeChoice& mode : bench::kModes) {
        bench::chooseMode(mode);
        // Warm-up: the first refreshes of a size also make what later ones reuse.
        for (int i = 0; i < 2; ++i)
            if (!watch.refreshAndExpose()) {
                std::fprintf(stderr, "refresh_memory_bench: a refresh was not painted\n");
                return 1;
            }
        Peaks most;
        for (int i = 0; i < refreshes; ++i) {
            const long long heapBefore = bench::heap::inUse();
            bench::heap::resetPeak();
            const long long residentBefore = statusBytes("VmRSS");
            resetResidentPeak();
            if (!watch.refreshAndExpose()) {
                std::fprintf(stderr, "refresh_memory_bench: a refresh was not painted\n");
                return 1;
            }
            most.heap = std::max(most.heap, bench::heap::peak() - heapBefore);
            const long long hwm = statusBytes("VmHWM");
            most.resident = std::max(most.resident, hwm - residentBefore);
            most.residentPeak = std::max(most.residentPeak, hwm);
        }
        // Read as it is kept: asking for it upright would turn a bottom-up one over.
        const long long backing = canvas->backingImage().sizeInBytes();
        // Goal: at most 2.2 frames beyond the backing image, which the refresh finds there.
        const bool met = double(most.heap) <= 2.2 * double(frame);
        // Without a reset VmHWM is the peak of the whole run: no growth of one refresh.
        const long long growth = residentPeakResets ? most.resident : -1;
        if (tsv)
            std::printf("mode\t%s\t%lld\t%lld\t%.2f\t%lld\t%lld\t%s\n", mode.name, backing,
                        most.heap, double(most.heap) / double(frame), growth, most.residentPeak,
                        met ? "met" : "not met");
        else
            std::printf("%-12s %12lld %14lld %8.2f %14lld %14lld %10s\n", mode.name, backing,
                        most.heap, double(most.heap) / double(frame), growth, most.residentPeak,
                        met ? "met" : "not met");
    }
    if (!tsv && !residentPeakResets)
        std::printf("(the kernel refused to reset VmHWM: resident figures are not per refresh)\n");
    return 0;
}
