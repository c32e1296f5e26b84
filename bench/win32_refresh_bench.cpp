// The soak of the Windows program: the real viewer on the Win32 backend with live refresh
// started at its shortest period, 500 ms, on the whole desktop, and the refresh timer's tick
// handled back to back until 10 000 refreshes (unless told otherwise) have run, so that hours
// of live refresh take minutes. Each tick is the native timer's own entry
// (platform::common::onNativeTimerTick for 时钟2, what WM_TIMER delivers): pending events,
// grab, picture, draw, release, on the real window. The timer itself keeps running meanwhile;
// its real WM_TIMER ticks (at most two a second) refresh too, are counted and count towards
// the total.
//
// At a few checkpoints it prints what the process holds: GDI objects, USER objects, kernel
// handles, private bytes, working set and page file bytes with their peaks. Run it with
// bench/run-soak.sh, or on a display of its own:
//     tests/win32/run_on_display.sh build/windows/bench/win32_refresh_bench.exe [REFRESHES]
// Exit status 1 when GDI objects, USER objects or handles grew over the run (those counts are
// exact); memory figures are printed for a person to judge.
#include "capture/monitor_table.h"
#include "platform/common/entry.h"
#include "platform/win32/main_window_win32.h"
#include "platform/window.h"
#include "tests/win32/resource_counts.h"
#include "viewer/context_menu.h"
#include "viewer/core_state.h"
#include "viewer/main_window.h"
#include "viewer/refresh.h"

#include "soak_checkpoints.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace {

using platform::Timer;

constexpr int kPeriodMs = 500;
constexpr int kWarmUp = 50;
constexpr long kDefaultRefreshes = 10000;

struct Figures {
    win32test::ResourceCounts counts;
    DWORD handles = 0;
    size_t peakWorkingSet = 0;
    size_t peakPagefile = 0;
};

// Kernel handles: GetProcessHandleCount where the system answers it. Wine answers 0; there
// every open handle answers GetHandleInformation, and Wine numbers them 4, 8, 12, ...
DWORD handleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0)
        return count;
    count = 0;
    constexpr uintptr_t kHandleValues = 0x10000;
    for (uintptr_t value = 4; value < kHandleValues; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    }
    return count;
}

Figures figures() {
    Figures f;
    f.counts = win32test::resourceCounts();
    f.handles = handleCount();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) {
        f.peakWorkingSet = memory.PeakWorkingSetSize;
        f.peakPagefile = memory.PeakPagefileUsage;
    }
    return f;
}

struct Unhook {
    void operator()(HHOOK hook) const { UnhookWindowsHookEx(hook); }
};
using Hook = std::unique_ptr<std::remove_pointer_t<HHOOK>, Unhook>;

long kib(size_t bytes) {
    return static_cast<long>(bytes / 1024);
}

void printHeader() {
    std::printf("%-10s %9s %7s %5s %5s %7s %9s %9s %9s %9s %9s %8s\n", "refreshes", "fired",
                "+timer", "GDI", "USER", "handles", "priv KiB", "WS KiB", "peak WS", "PF KiB",
                "peak PF", "ms/refr");
}

void printRow(const char* name, long fired, long ticks, const Figures& f, double msPerRefresh) {
    const win32test::ResourceCounts& c = f.counts;
    std::printf("%-10s %9ld %7ld %5lu %5lu %7lu %9ld %9ld %9ld %9ld %9ld %8.2f\n", name, fired,
                ticks, static_cast<unsigned long>(c.gdiObjects),
                static_cast<unsigned long>(c.userObjects), static_cast<unsigned long>(f.handles),
                kib(c.privateBytes), kib(c.workingSet), kib(f.peakWorkingSet), kib(c.virtualBytes),
                kib(f.peakPagefile), msPerRefresh);
    std::fflush(stdout);
}

// The run's checkpoints; made by main once the figures can be read.
std::optional<bench::SoakCheckpoints<Figures>> soak;

// The live-refresh timer's own ticks, seen as the thread takes them from its queue.
LRESULT CALLBACK countTimerTicks(int code, WPARAM removal, LPARAM message) {
    if (code == HC_ACTION && removal == PM_REMOVE) {
        const MSG& m = *reinterpret_cast<const MSG*>(message);
        if (m.message == WM_TIMER && m.hwnd == win32::mainWindowHandle() &&
            m.wParam == win32::timerId(Timer::时钟2) && platform::timerPeriod(Timer::时钟2) != 0) {
            soak->observe();
            soak->timerTick();
        }
    }
    return CallNextHookEx(nullptr, code, removal, message);
}

} // namespace

int main(int argc, char** argv) {
    const long refreshes = argc > 1 ? std::atol(argv[1]) : kDefaultRefreshes;
    if (refreshes < 4) {
        std::fprintf(stderr, "usage: win32_refresh_bench [REFRESHES (at least 4)]\n");
        return 2;
    }
    startViewer();
    const Figures atStart = figures();

    // Live refresh as the user starts it: "500", then "开始", on the whole desktop.
    setRefreshPeriod(kPeriodMs);
    startRefresh();
    if (core::state().selectedMonitor != 0 || platform::timerPeriod(Timer::时钟2) != kPeriodMs ||
        platform::timerPeriod(Timer::时钟1) != 0 || !platform::menuChecked(menu::开始)) {
        std::fprintf(stderr, "win32_refresh_bench: live refresh of the desktop did not start\n");
        return 2;
    }
    const Hook hook(
        SetWindowsHookExW(WH_GETMESSAGE, countTimerTicks, nullptr, GetCurrentThreadId()));
    const auto tick = [] { platform::common::onNativeTimerTick(Timer::时钟2); };

    std::printf("Windows program (Win32), %dx%d desktop: live refresh of the whole desktop "
                "started at %d ms;\n%ld refreshes after %d to warm up: its tick handler (时钟2) "
                "fired back to back, the running timer's own ticks (+timer%s) counted in.\n",
                core::state().monitors.desktopExtent.width(),
                core::state().monitors.desktopExtent.height(), kPeriodMs, refreshes, kWarmUp,
                hook ? "" : ", not counted: no message hook");
    std::printf("GDI and USER objects counted by %s\n",
                atStart.counts.counted ? "GetGuiResources"
                                       : "the GDI handle table and the windows "
                                         "(GetGuiResources answers 0 here)");
    printHeader();
    printRow("start", 0, 0, atStart, 0.0);

    soak.emplace(kWarmUp, refreshes, figures, printRow);
    while (!soak->finished()) {
        tick();
        soak->fired();
        soak->observe();
    }
    const Figures& before = soak->before();
    const Figures& after = soak->after();
    const long fired = soak->firedTicks();
    const long ticks = soak->timerTicks();
    const long total = fired + ticks;
    const double seconds = soak->seconds();
    const double msPerRefresh = 1000.0 * seconds / static_cast<double>(total);

    const win32test::ResourceCounts& b = before.counts;
    const win32test::ResourceCounts& a = after.counts;
    std::printf("%ld refreshes (%ld fired ticks + %ld timer ticks) in %.1f s: %.2f ms per "
                "refresh; since the warm-up GDI %+ld, USER %+ld, handles %+ld, working set "
                "%+ld KiB, page file %+ld KiB\n",
                total, fired, ticks, seconds, msPerRefresh,
                static_cast<long>(a.gdiObjects) - static_cast<long>(b.gdiObjects),
                static_cast<long>(a.userObjects) - static_cast<long>(b.userObjects),
                static_cast<long>(after.handles) - static_cast<long>(before.handles),
                kib(a.workingSet) - kib(b.workingSet), kib(a.virtualBytes) - kib(b.virtualBytes));
    // One line for bench/run-soak.sh.
    std::printf(
        "soak-result refreshes=%ld fired=%ld timer=%ld seconds=%.1f ms=%.2f gdi_before=%lu "
        "gdi_after=%lu user_before=%lu user_after=%lu handles_before=%lu "
        "handles_after=%lu private_before=%ld private_after=%ld ws_before=%ld "
        "ws_after=%ld ws_peak=%ld pf_before=%ld pf_after=%ld pf_peak=%ld\n",
        total, fired, ticks, seconds, msPerRefresh, static_cast<unsigned long>(b.gdiObjects),
        static_cast<unsigned long>(a.gdiObjects), static_cast<unsigned long>(b.userObjects),
        static_cast<unsigned long>(a.userObjects), static_cast<unsigned long>(before.handles),
        static_cast<unsigned long>(after.handles), kib(b.privateBytes), kib(a.privateBytes),
        kib(b.workingSet), kib(a.workingSet), kib(after.peakWorkingSet), kib(b.virtualBytes),
        kib(a.virtualBytes), kib(after.peakPagefile));
    std::fflush(stdout);
    const bool leaked = a.gdiObjects > b.gdiObjects || a.userObjects > b.userObjects ||
                        after.handles > before.handles;
    return leaked ? 1 : 0;
}
