// A screen copy made into memory that still holds old bytes must give exactly the block a
// copy into zeroed memory gives. Grabs hand the backend their BMP file's memory without
// zeroing it first, so a backend that leaves any byte of the pixel rows unwritten (a row's
// padding, the low bits of a last 1- or 4-bit byte) would let old memory into the picture.
// Shared by the tests of every backend.
#pragma once

#include "capture/bitmap_info.h"
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace testbmp {

inline void expectCopyOverwritesOldBytes(int32_t left, int32_t top, int32_t width, int32_t height,
                                         int32_t bitCount) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << " at " << bitCount
                                    << " bits from (" << left << ", " << top << ")");
    BitmapInfoBlock zeroed;
    ASSERT_TRUE(buildInfoBlock(width, height, bitCount, zeroed));
    ASSERT_FALSE(zeroed.empty());
    BitmapInfoBlock old = zeroed;
    const auto pixels = old.begin() + pixelOffset(old);
    // Two patterns: one with every bit set, one alternating, so no unwritten bit can hide.
    for (const uint8_t fill : {uint8_t{0xFF}, uint8_t{0xA5}}) {
        std::fill(pixels, old.end(), fill);
        BitmapInfoBlock clean = zeroed;
        ASSERT_TRUE(platform::copyScreenArea(left, top, clean));
        ASSERT_TRUE(platform::copyScreenArea(left, top, old));
        EXPECT_TRUE(old == clean) << "bytes left over from before the copy, fill 0x" << std::hex
                                  << int(fill);
        // And the padding of each row is 0.
        const int32_t stride = pixelStride(clean);
        const auto used = static_cast<int32_t>((int64_t(width) * bitCount + 7) / 8);
        for (int32_t row = 0; row < height; ++row)
            for (int32_t i = used; i < stride; ++i)
                ASSERT_EQ(clean[size_t(pixelOffset(clean) + row * stride + i)], 0)
                    << "padding byte " << i << " of stored row " << row;
    }
}

} // namespace testbmp
