// The scaled modes' shrinking: every target pixel against the exact area average of the
// source pixels it covers, computed here in floating point; colours that must come out
// exactly; rows read bottom-up; and what it refuses.
#include "platform/qt/area_shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::qt::PixelRows;

// A picture whose pixels vary in every channel (and whose fourth bytes are not 0), top row
// first, `stride` pixels per row, stored top-down or bottom-up.
struct Picture {
    std::vector<uint32_t> pixels; // as stored
    int width = 0, height = 0;
    bool bottomUp = false;

    uint32_t at(int x, int y) const {
        const int row = bottomUp ? height - 1 - y : y;
        return pixels[size_t(row * (width + 3) + x)];
    }
    PixelRows rows() const {
        const ptrdiff_t stride = width + 3; // rows farther apart than their pixels
        return {pixels.data() + (bottomUp ? (height - 1) * stride : 0), bottomUp ? -stride : stride,
                width, height};
    }
};

Picture makePicture(int width, int height, bool bottomUp, uint32_t seed) {
    Picture p{std::vector<uint32_t>(size_t(height) * size_t(width + 3), 0xDEADBEEF), width, height,
              bottomUp};
    uint32_t state = seed;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int row = bottomUp ? height - 1 - y : y;
            p.pixels[size_t(row * (width + 3) + x)] = state;
        }
    return p;
}

// How much of source pixel s (on an axis of `from` pixels shrunk to `to`) target pixel t
// covers, in source pixels.
double cover(int s, int t, int from, int to) {
    const double scale = double(from) / to;
    const double begin = std::max<double>(s, t * scale),
                 end = std::min<double>(s + 1, (t + 1) * scale);
    return std::max(0.0, end - begin);
}

// The exact area average of channel `shift` (0, 8 or 16) for target pixel (tx, ty).
double exactAverage(const Picture& p, int tx, int ty, int width, int height, int shift) {
    double sum = 0, area = 0;
    for (int y = 0; y < p.height; ++y) {
        const double wy = cover(y, ty, p.height, height);
        if (wy == 0)
            continue;
        for (int x = 0; x < p.width; ++x) {
            const double w = wy * cover(x, tx, p.width, width);
            sum += w * double((p.at(x, y) >> shift) & 0xFF);
            area += w;
        }
    }
    return sum / area;
}

std::vector<uint32_t> shrink(const Picture& p, int width, int height) {
    std::vector<uint32_t> out(size_t(width) * size_t(height), 0x12345678);
    platform::qt::shrinkByArea(p.rows(), out.data(), width, width, height);
    return out;
}

struct Case {
    int fromWidth, fromHeight, width, height;
};

TEST(ShrinkByArea, EveryPixelIsTheAverageOfWhatItCovers) {
    // Ratios as a window fits a screen (1920 x 1080 into 820 x 461 is 2.34 : 1), whole
    // ratios, odd sizes, one row and one column, the same size, and a shrink to one pixel.
    const Case cases[] = {{47, 27, 20, 11}, {64, 36, 32, 18}, {9, 7, 4, 3},  {33, 1, 10, 1},
                          {1, 17, 1, 5},    {5, 5, 5, 5},     {13, 9, 1, 1}, {17, 6, 16, 5}};
    for (const Case& c : cases)
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight) + " -> " +
                         std::to_string(c.width) + "x" + std::to_string(c.height) +
                         (bottomUp ? " bottom-up" : " top-down"));
            const Picture p =
                makePicture(c.fromWidth, c.fromHeight, bottomUp, 7u + uint32_t(c.width));
            const std::vector<uint32_t> out = shrink(p, c.width, c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const uint32_t got = out[size_t(y * c.width + x)];
                    ASSERT_EQ(got >> 24, 0xFFu) << "opaque at " << x << "," << y;
                    for (int shift : {0, 8, 16}) {
                        const double want = exactAverage(p, x, y, c.width, c.height, shift);
                        ASSERT_LE(std::abs(double((got >> shift) & 0xFF) - want), 2.0)
                            << "channel " << shift / 8 << " at " << x << "," << y;
                    }
                }
        }
}

TEST(ShrinkByArea, OneColourStaysExactlyThatColour) {
    // However the weights round, they add up to one pixel: no colour drifts, including where
    // a target pixel covers hundreds of source pixels.
    const Case cases[] = {{1920, 4, 820, 2}, {1000, 3, 3, 1}, {7, 700, 1, 3}, {3, 3, 2, 2}};
    for (const Case& c : cases)
        for (uint32_t colour : {0x00000000u, 0x00FFFFFFu, 0x00FF8000u, 0x7F010203u}) {
            SCOPED_TRACE(std::to_string(c.fromWidth) + " -> " + std::to_string(c.width));
            Picture p = makePicture(c.fromWidth, c.fromHeight, true, 1);
            for (int y = 0; y < c.fromHeight; ++y)
                for (int x = 0; x < c.fromWidth; ++x)
                    p.pixels[size_t(y * (c.fromWidth + 3) + x)] = colour;
            for (uint32_t got : shrink(p, c.width, c.height))
                ASSERT_EQ(got, 0xFF000000u | (colour & 0xFFFFFF));
        }
}

TEST(ShrinkByArea, HalvingAveragesEachPairExactly) {
    // Two by two source pixels to one: the plain mean, rounded half up.
    Picture p = makePicture(4, 2, false, 1);
    const uint32_t px[8] = {0x000A0B0C, 0x000C0D0E, 0x00FF0000, 0x00FE0000,
                            0x000B0B0B, 0x000D0D0D, 0x00000001, 0x00000002};
    for (int i = 0; i < 8; ++i)
        p.pixels[size_t((i / 4) * 7 + i % 4)] = px[i];
    const std::vector<uint32_t> out = shrink(p, 2, 1);
    // (0A + 0C + 0B + 0D) / 4 = 0B.8 -> 0C; (0B + 0D + 0B + 0D) / 4 = 0C; (0C + 0E + 0B + 0D) / 4 =
    // 0C.8 -> 0D
    EXPECT_EQ(out[0], 0xFF0C0C0Du);
    // (FF + FE) / 4 = 7F.4 -> 7F; blue (1 + 2) / 4 = 0.75 -> 1
    EXPECT_EQ(out[1], 0xFF7F0001u);
}

TEST(ShrinkByArea, RefusesToEnlargeAndWritesNothing) {
    const Picture p = makePicture(4, 3, true, 3);
    const Case refused[] = {{4, 3, 5, 3}, {4, 3, 4, 4}, {4, 3, 0, 3}, {4, 3, 2, 0}, {4, 3, -1, 2}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_FALSE(platform::qt::canShrinkByArea(p.rows(), c.width, c.height));
        std::vector<uint32_t> out(32, 0x12345678);
        platform::qt::shrinkByArea(p.rows(), out.data(), 4, c.width, c.height);
        EXPECT_EQ(out, std::vector<uint32_t>(32, 0x12345678));
    }
    EXPECT_FALSE(platform::qt::canShrinkByArea(PixelRows{}, 1, 1));
    EXPECT_TRUE(platform::qt::canShrinkByArea(p.rows(), 4, 3));
}

} // namespace
