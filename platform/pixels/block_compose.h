// The copied monitor buffers of one grab (wlroots screen copies, PipeWire frames) composed
// into the pixel rows of a bitmap info block: the monitors where they lie in the grabbed
// area, later ones over earlier ones, black where no monitor is, every byte of the rows
// written. Pure code: tested without a compositor.
#pragma once

#include "capture/bitmap_info.h"
#include "platform/pixels/upright_buffer.h"

#include <cstdint>
#include <span>

namespace platform::pixels {

// A copied buffer whose upright top-left corner is at (left, top) of the grabbed area.
struct PlacedBuffer {
    CopiedBuffer buffer;
    int32_t left = 0, top = 0;
};

// Any format, transform and block depth: each output drawn upright into a top-down
// picture of 0x00RRGGBB, which is then packed into the block. False when a buffer cannot
// be read (see drawUpright) or the block has no writable rows.
bool composeByPixels(std::span<const PlacedBuffer> buffers, std::span<uint8_t> block);

// The usual case, a 32-bit block and upright XRGB8888 or ARGB8888 buffers (what wlroots
// renderers hand out): their bytes are already B, G, R, X, so each row is copied straight
// into its bottom-up place and only the fourth byte is set to the block's 0. False, with
// nothing written, when any buffer or the block is not of that kind.
bool composeByRows(std::span<const PlacedBuffer> buffers, std::span<uint8_t> block);

// composeByRows where it applies, composeByPixels otherwise.
bool composeIntoBlock(std::span<const PlacedBuffer> buffers, std::span<uint8_t> block);

} // namespace platform::pixels
