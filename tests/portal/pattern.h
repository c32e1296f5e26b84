// The test picture of the PipeWire tests: every pixel's R, G, B differ, across rows and
// columns.
#pragma once

#include <cstdint>

namespace pattern {

inline uint32_t rgb(int32_t x, int32_t y) {
    const uint32_t r = uint32_t(x * 7 + y) & 0xFF, g = uint32_t(y * 5 + x / 3) & 0xFF,
                   b = uint32_t((x + y) * 3) & 0xFF;
    return r << 16 | g << 8 | b;
}

} // namespace pattern
