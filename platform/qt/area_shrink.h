// Shrinking a picture by area averaging: each target pixel is the average of the source
// pixels it covers, parts of pixels at its edges weighted by how much of them it covers.
// This is what the canvas does to a grab in the scaled display modes, straight from the
// grab's rows (in the BMP file's bottom-up order) into the canvas's upright image, in one
// pass over the grab. Plain code over 32-bit pixels, no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::qt {

// 32-bit pixels 0xXXRRGGBB (bytes B, G, R, X in memory). `stride` is the distance from one
// row to the next below it, in pixels; negative for rows stored bottom-up.
struct PixelRows {
    const uint32_t* top = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// Whether `shrinkByArea` makes a `width` x `height` picture of `source`: it only shrinks
// (or keeps) each side, and sizes must be positive.
bool canShrinkByArea(const PixelRows& source, int width, int height);

// Writes the `width` x `height` area average of `source` to `target` (rows `targetStride`
// pixels apart, top row first), every pixel opaque (0xFFRRGGBB); the source's fourth bytes
// are ignored. The weights are whole 256ths of a pixel on each axis, summing to exactly one
// pixel for each target pixel: a picture of one colour keeps exactly that colour, and where
// a target pixel covers at most three source pixels on each axis (every window the canvas
// fits a screen into) a channel is within 2 of the exact average. Nothing is written unless
// canShrinkByArea.
void shrinkByArea(const PixelRows& source, uint32_t* target, ptrdiff_t targetStride, int width,
                  int height);

} // namespace platform::qt
