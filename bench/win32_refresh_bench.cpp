// What 2 000 refreshes of the whole desktop cost the Windows program, and whether they leave
// anything behind: GDI objects, USER objects and private bytes before and after, and the time
// per refresh. Each refresh is the work of one tick of the desktop timer (pending events,
// grab, picture, draw, release) on the real window. Run it on a display:
//     tests/win32/run_on_display.sh build/windows/bench/win32_refresh_bench.exe [refreshes]
#include "tests/win32/resource_counts.h"
#include "viewer/events.h"
#include "viewer/main_window.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void print(const char* when, const win32test::ResourceCounts& c) {
    std::printf("%s\n  GDI objects %lu, USER objects %lu, private bytes %zu, working set %zu, "
                "page file bytes %zu\n",
                when, static_cast<unsigned long>(c.gdiObjects),
                static_cast<unsigned long>(c.userObjects), c.privateBytes, c.workingSet,
                c.virtualBytes);
}

} // namespace

int main(int argc, char** argv) {
    const int refreshes = argc > 1 ? std::atoi(argv[1]) : 2000;
    startViewer();
    // The first refresh makes what lives for the whole run (the GDI's caches, the grab's
    // first buffers); the figures compare what comes after it.
    onTimerTick(platform::Timer::时钟2);
    const win32test::ResourceCounts before = win32test::resourceCounts();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < refreshes; ++i)
        onTimerTick(platform::Timer::时钟2);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const win32test::ResourceCounts after = win32test::resourceCounts();

    std::printf("%d refreshes of the %dx%d desktop: %.1f ms each\n", refreshes,
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN),
                1000.0 * seconds / refreshes);
    std::printf("counted by %s\n", before.counted ? "GetGuiResources"
                                                  : "the GDI handle table and the windows "
                                                    "(GetGuiResources answers 0 here)");
    print("after the first refresh:", before);
    print("after the others:", after);
    const bool leaked =
        after.gdiObjects != before.gdiObjects || after.userObjects != before.userObjects;
    return leaked ? 1 : 0;
}
