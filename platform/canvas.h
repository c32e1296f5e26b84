// The canvas 画板2: a backing image of the canvas's client size (white at first) from which
// it repaints; pictures loaded from in-memory file bytes are drawn scaled into it. Each
// backend defines these directly (no shared semantics beyond what is said here); its
// backing image follows the control's size (platform/common/backend.h,
// applyControlGeometry).
#pragma once

#include "bmpformat/bmp_bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Picture; // a loaded picture, owned by the backend until unloadPicture

// Loads a picture from BMP file bytes; nullptr when the bytes are empty or not a picture.
Picture* loadPicture(const uint8_t* bytes, size_t size);
// The same, taking the bytes over: `bytes` is empty afterwards, and a backend may keep them
// as the picture's pixels instead of copying them out (what it keeps is released with the
// picture, or with the backing image that a draw hands them on to), or release them at once.
Picture* loadPicture(bmpformat::BmpBytes&& bytes);
void unloadPicture(Picture* picture);

enum class ScaleFilter {
    Smooth,  // area-averaging (GDI HALFTONE)
    Nearest, // nearest pixel (GDI COLORONCOLOR)
};

// Draws the whole picture scaled into the rectangle of the canvas (a plain source copy),
// into the backing image and onto the visible canvas. Does nothing for nullptr.
void drawPicture(Picture* picture, int x, int y, int width, int height, ScaleFilter filter);

// The backing image as a 24-bit BMP file: 14 + 40 header bytes, pixels at offset 54,
// bottom-up rows of B,G,R padded to 4 bytes, the canvas's current client size.
std::vector<uint8_t> takeCanvasPicture();

} // namespace platform
