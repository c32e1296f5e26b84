// What the Windows program holds of the system, for the leak test and the refresh benchmark:
// its GDI and USER objects and its private bytes.
//
// Windows counts a process's objects in GetGuiResources. Wine answers 0 there, so under Wine
// the GDI objects are counted in the process's own handle table (a handle whose upper word is
// 0 names table entry n whatever its generation, so every live object answers
// GetObjectType), and the USER objects as the windows the process owns.
#pragma once

#include <windows.h>

#include <psapi.h>

#include <cstddef>
#include <cstdint>

namespace win32test {

struct ResourceCounts {
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    size_t privateBytes = 0; // PrivateUsage (Wine leaves it 0)
    size_t workingSet = 0;   // WorkingSetSize: resident memory
    size_t virtualBytes = 0; // PagefileUsage
    bool counted = false;    // false: GetGuiResources gave nothing, the counts are Wine's
};

inline ResourceCounts resourceCounts() {
    ResourceCounts counts;
    counts.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    counts.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    counts.counted = counts.gdiObjects != 0;
    if (!counts.counted) {
        constexpr uintptr_t kTableEntries = 0x10000;
        for (uintptr_t entry = 1; entry < kTableEntries; ++entry)
            if (GetObjectType(reinterpret_cast<HGDIOBJ>(entry)) != 0)
                ++counts.gdiObjects;
        // Top-level windows with their children (EnumChildWindows walks every depth).
        DWORD windows = 0;
        EnumWindows(
            [](HWND window, LPARAM counter) -> BOOL {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process == GetCurrentProcessId()) {
                    ++*reinterpret_cast<DWORD*>(counter);
                    EnumChildWindows(
                        window,
                        [](HWND, LPARAM c) -> BOOL {
                            ++*reinterpret_cast<DWORD*>(c);
                            return TRUE;
                        },
                        counter);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&windows));
        counts.userObjects = windows;
    }
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
        counts.privateBytes = memory.PrivateUsage;
        counts.workingSet = memory.WorkingSetSize;
        counts.virtualBytes = memory.PagefileUsage;
    }
    return counts;
}

} // namespace win32test
