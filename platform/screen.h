// The screen, as the capture subsystem needs it: the monitors, the display's colour depth
// and one copy of a screen area into a bitmap info block. Each backend defines these.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

// A monitor's full rectangle in virtual-screen pixels (right and bottom exclusive).
struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Called once per monitor, synchronously, in the system's stable order. A monitor the
// system cannot describe is reported as an all-zero rectangle. Returning false is allowed
// but the capture core always returns true so that every monitor is seen.
using ScreenReport = bool (*)(const ScreenRect& rect, void* context);

void enumerateScreens(ScreenReport report, void* context);

// Bits per pixel of the current display settings; 0 when they cannot be read.
int32_t currentDisplayBitCount();

// Copies the screen area whose top-left corner is the virtual-screen point (left, top) and
// whose size is the block's width x height into the block's pixel rows, converted to the
// block's depth (bottom-up rows; at 1, 4 and 8 bits each pixel becomes the nearest entry of
// the block's colour table). Parts of the area outside every monitor read as black.
//
// `block` is a bitmap info block wherever it lies: its header and colour table as
// writeInfoBlockHead writes them, followed by its pixel rows (a grab hands in the part of
// its BMP file after the 14-byte file header, so the picture is written once, straight into
// the file). Only the header and colour table are read. The pixel rows may hold anything
// when this is called: the copy writes every one of their bytes, each row's padding up to
// the 4-byte stride and the unused low bits of a row's last byte at 1 and 4 bits included
// (as 0), so the result never depends on what the memory held before; bytes behind the
// last row are not touched. Returns false, with everything it created released, when no
// copy could be made (a block shorter than its header says included); the pixel rows then
// hold nothing defined.
bool copyScreenArea(int32_t left, int32_t top, std::span<uint8_t> block);

} // namespace platform
