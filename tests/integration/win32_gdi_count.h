// How many more GDI objects this process may make, found by making small regions until the
// system refuses and deleting them all again. Two counts that differ by k show k DCs or GDI
// objects left behind in between: the real way a leaking grab would end, hours into a live
// refresh, with no picture at all.
#pragma once

#include <windows.h>

#include <vector>

namespace wintest {

inline size_t freeGdiSlots() {
    std::vector<HRGN> made;
    made.reserve(1 << 16);
    // The bound only guards against a system without a limit.
    while (made.size() < (size_t(1) << 20)) {
        HRGN region = CreateRectRgn(0, 0, 1, 1);
        if (!region)
            break;
        made.push_back(region);
    }
    for (HRGN region : made)
        DeleteObject(region);
    return made.size();
}

} // namespace wintest
