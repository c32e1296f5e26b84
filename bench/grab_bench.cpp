// How long a whole-desktop grab takes against the bare MIT-SHM copy of the same area that
// it cannot do without, in the same run on the same X server, and where the rest goes.
// Run it on a private Xvfb through bench/run-grab-bench.sh; it prints figures, it judges
// nothing.
#include "capture/bitmap_info.h"
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/screen.h"

#include "bare_shm.h"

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

using bench::BareShm;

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
