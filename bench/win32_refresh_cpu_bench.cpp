// The Windows program's refresh against its floor, under Wine or Windows: one refresh per
// display mode ("手动刷新" as the menu runs it: pending events, grab, picture, draw into the
// canvas, the canvas repainted at once, then the messages that leaves behind) against one
// bare BitBlt of the same desktop area from the screen into a DIB section kept for the run,
// the copy every grab needs and nothing else; beside them the grab alone and that copy into
// a DIB section made for it, as each grab makes one. Wall time (medians) and the process's
// processor time per call, in rounds that alternate the floor and the modes so that a change
// of the machine's load falls on all of them alike. Under Wine both figures include the X
// server round trips of the screen copy, which is most of a refresh.
//
//     win32_refresh_cpu_bench [ROUNDS] [REFRESHES]      defaults 3 and 10
//
// Run it on a display of its own, e.g.
//     tests/win32/run_on_display.sh build/windows/bench/win32_refresh_cpu_bench.exe
#include "capture/monitor_table.h"
#include "capture/screen_grab.h"
#include "platform/win32/gdi_handles.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/main_window.h"
#include "viewer/menu_actions.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Mode {
    const char* name; // the menu item's text
    platform::MenuItemId item;
};

constexpr Mode kModes[] = {
    {"1∶1", menu::一比一},
    {"按比例调整", menu::按比例调整},
    {"自由调整", menu::自由调整},
};

// User + kernel time of this process in ms.
double processCpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto ms = [](const FILETIME& t) {
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

// Dispatches every message already waiting, as the program's own loop would next.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

struct Totals {
    std::vector<double> wallMs;
    double cpuMs = 0;

    double median() const {
        std::vector<double> v = wallMs;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double cpuPer() const { return wallMs.empty() ? 0 : cpuMs / double(wallMs.size()); }
};

template <class Step> void measure(Totals& totals, int count, Step step) {
    const double cpu0 = processCpuMs();
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        step();
        totals.wallMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    totals.cpuMs += processCpuMs() - cpu0;
}

// The floor: the screen area copied into a 32-bit DIB section made once.
class BareBitBlt {
public:
    BareBitBlt(int width, int height)
        : width_(width), height_(height), screen_(nullptr), memory_(screen_.get()) {
        if (!screen_ || !memory_)
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height; // bottom-up, as a grab's block
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        dib_ = win32::Bitmap(
            CreateDIBSection(screen_.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (dib_)
            selected_.emplace(memory_.get(), dib_.get());
    }
    bool ready() const { return selected_.has_value() && bool(*selected_); }
    void grab() {
        BitBlt(memory_.get(), 0, 0, width_, height_, screen_.get(), 0, 0, SRCCOPY);
        GdiFlush();
    }

private:
    int width_, height_;
    win32::WindowDC screen_;
    win32::MemoryDC memory_;
    win32::Bitmap dib_;
    std::optional<win32::SelectedObject> selected_;
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 3);
    const int refreshes = std::max(1, argc > 2 ? std::atoi(argv[2]) : 10);
    startViewer();
    pumpMessages();
    const DesktopExtent& desktop = core::state().monitors.desktopExtent;
    BareBitBlt bare(desktop.width(), desktop.height());
    if (!bare.ready()) {
        std::fprintf(stderr, "win32_refresh_cpu_bench: no DIB section for the floor\n");
        return 1;
    }
    // Beside the floor, for where the time goes: the grab alone, and the floor's copy into a
    // DIB section made for it, as the grab must make one per call.
    Totals floor, grabAlone, freshFloor;
    Totals modes[std::size(kModes)];
    for (int round = 0; round < rounds; ++round) {
        bare.grab();
        measure(floor, refreshes, [&] { bare.grab(); });
        measure(grabAlone, refreshes, [&] { const BmpImage grab = grabDesktop(desktop); });
        measure(freshFloor, refreshes, [&] {
            BareBitBlt fresh(desktop.width(), desktop.height());
            fresh.grab();
        });
        for (size_t m = 0; m < std::size(kModes); ++m) {
            onMenuItemChosen(kModes[m].item);
            pumpMessages();
            // The first refresh of a size makes the canvas's images.
            onMenuItemChosen(menu::手动刷新);
            pumpMessages();
            measure(modes[m], refreshes, [] {
                onMenuItemChosen(menu::手动刷新);
                pumpMessages();
            });
        }
    }
    std::printf("Windows program, %dx%d desktop, %d rounds of %d per mode\n", desktop.width(),
                desktop.height(), rounds, refreshes);
    std::printf("%-28s %10s %10s %8s %s\n", "per call", "wall med.", "cpu ms", "x floor",
                "goal (1∶1, wall)");
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "floor: bare BitBlt", floor.median(), floor.cpuPer(),
                1.0);
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "BitBlt into a new DIB section", freshFloor.median(),
                freshFloor.cpuPer(), floor.median() > 0 ? freshFloor.median() / floor.median() : 0);
    std::printf("%-28s %10.2f %10.2f %8.2f\n", "grabDesktop alone", grabAlone.median(),
                grabAlone.cpuPer(), floor.median() > 0 ? grabAlone.median() / floor.median() : 0);
    for (size_t m = 0; m < std::size(kModes); ++m) {
        const double ratio = floor.median() > 0 ? modes[m].median() / floor.median() : 0;
        std::printf("%-28s %10.2f %10.2f %8.2f %s\n", kModes[m].name, modes[m].median(),
                    modes[m].cpuPer(), ratio,
                    m == 0 ? (ratio <= 1.5 ? "<= 1.5 met" : "<= 1.5 not met") : "");
    }
    std::fflush(stdout);
    return 0;
}
