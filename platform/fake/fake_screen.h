// Test-only control of the recording fake's screen: the monitors it reports, the display
// depth, and the screen content as a function of (x, y), so that a test can tell exactly
// which screen point landed on which picture pixel.
#pragma once

#include "platform/screen.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace fake {

struct ScreenState {
    std::vector<platform::ScreenRect> monitors;
    int32_t bitCount = 32;
    // 0x00RRGGBB of the virtual-screen point (x, y).
    std::function<uint32_t(int32_t x, int32_t y)> pixel;
    // When set, copyScreenArea fails as if no device context or bitmap could be had.
    bool failCopies = false;

    // What the capture core asked of the screen.
    int enumerations = 0;
    int depthQueries = 0;
    struct Copy {
        int32_t left, top, width, height, bitCount;
    };
    std::vector<Copy> copies;
};

// The fake's one screen; reset() restores a 1920 x 1080 monitor at 32 bits whose pixel at
// (x, y) is screenPointColour(x, y).
ScreenState& screen();
void resetScreen();

// A colour that encodes the point: red = x mod 256, green = y mod 256,
// blue = (x div 256) * 16 + (y div 256) mod 16.
uint32_t screenPointColour(int32_t x, int32_t y);

} // namespace fake
