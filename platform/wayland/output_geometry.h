// Where an output of a Wayland compositor lies in the program's virtual-screen coordinates
// (a screen copy of it turns upright as platform/pixels/upright_buffer.h draws it). Pure
// code: tested without a compositor.
//
// A monitor's rectangle: its top-left corner is the output's logical position (xdg-output:
// the compositor's own layout, the one in which pointers move and windows are placed, so
// that the monitor order and the desktop extent look as on X11, negative coordinates
// included); its size is the output's own pixels, turned upright (a 1920 x 1080 panel
// turned by 90 degrees is 1080 x 1920). For a scaled output the two differ in kind: a 2x
// 3840 x 2160 output at logical (0, 0) is 3840 x 2160 pixels wide although the next output
// starts at logical x 1920. The grab keeps every pixel the output shows (the program is a
// screenshot tool, and a 1∶1 view shows the grab pixel for pixel); such monitors may then
// overlap in the desktop picture, where the later output in the compositor's order is drawn
// over the earlier one.
#pragma once

#include "platform/screen.h"

#include <cstdint>

namespace platform::wayland {

// wl_output.transform: 0 normal, 1 90, 2 180, 3 270 degrees, 4 flipped, 5 ... 7 flipped and
// turned.
struct OutputGeometry {
    int32_t logicalX = 0, logicalY = 0;      // the xdg-output position
    int32_t pixelWidth = 0, pixelHeight = 0; // the current mode, before the transform
    int32_t transform = 0;
};

ScreenRect monitorRect(const OutputGeometry& output);

} // namespace platform::wayland
