// The recording fake's canvas: a backing image of 0x00RRGGBB pixels, BMP pictures decoded
// here so that tests can see exactly what was drawn where, and the canvas picture written
// as the real backends write it.
#include "platform/canvas.h"

#include "capture/bitmap_info.h"
#include "platform/common/bmp24.h"
#include "platform/fake/fake_internal.h"

#include <algorithm>
#include <memory>
#include <string>

struct platform::Picture {
    fake::Image image;
};

namespace fake {

namespace {

uint32_t expand5(uint32_t v) {
    return (v << 3) | (v >> 2);
}

} // namespace

std::optional<Image> decodeBmp(const uint8_t* bytes, size_t size) {
    if (!bytes || size < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const uint32_t pixelsAt = readLE32(bytes + 10);
    const uint32_t infoSize = readLE32(bytes + 14);
    const int32_t width = static_cast<int32_t>(readLE32(bytes + 18));
    const int32_t rawHeight = static_cast<int32_t>(readLE32(bytes + 22));
    const uint16_t bits = readLE16(bytes + 28);
    const uint32_t compression = readLE32(bytes + 30);
    uint32_t colours = readLE32(bytes + 46);
    if (infoSize < 40 || compression != 0 || width <= 0 || rawHeight == 0 ||
        rawHeight == INT32_MIN || width > 1 << 16)
        return std::nullopt;
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (height > 1 << 16)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    if (bits <= 8 && colours == 0)
        colours = 1u << bits;
    if (bits > 8)
        colours = 0;
    const uint64_t tableAt = 14ull + infoSize;
    if (colours > 256 || tableAt + 4ull * colours > size)
        return std::nullopt;
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixelsAt > size || static_cast<uint64_t>(pixelsAt) + stride * height > size)
        return std::nullopt;

    auto paletteColour = [&](uint32_t index) -> uint32_t {
        if (index >= colours)
            return 0;
        const uint8_t* e = bytes + tableAt + 4ull * index;
        return (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    };
    Image image(width, height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t fileRow = rawHeight > 0 ? height - 1 - y : y;
        const uint8_t* row = bytes + pixelsAt + stride * static_cast<uint64_t>(fileRow);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            switch (bits) {
            case 1:
                rgb = paletteColour((row[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                rgb = paletteColour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                rgb = paletteColour(row[x]);
                break;
            case 16: {
                const uint32_t v = readLE16(row + 2 * x);
                rgb = (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) |
                      expand5(v & 31);
                break;
            }
            case 24:
                rgb =
                    (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
                break;
            case 32:
                rgb = readLE32(row + 4 * x) & 0xFFFFFF;
                break;
            }
            image.set(x, y, rgb);
        }
    }
    return image;
}

namespace detail {

void resizeCanvas(int width, int height) {
    Image& canvas = window().canvas;
    if (canvas.width == width && canvas.height == height)
        return;
    // As the real backing images: never smaller than 1 x 1, white once shrunk to nothing.
    if (width <= 0 || height <= 0) {
        canvas = Image(1, 1, 0xFFFFFF);
        return;
    }
    Image resized(width, height, 0xFFFFFF);
    const size_t keep = static_cast<size_t>(std::min(width, canvas.width));
    for (int y = 0; y < std::min(height, canvas.height); ++y) {
        const auto from = canvas.pixels.begin() + static_cast<ptrdiff_t>(y) * canvas.width;
        std::copy(from, from + static_cast<ptrdiff_t>(keep),
                  resized.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    canvas = std::move(resized);
}

} // namespace detail

} // namespace fake

namespace platform {

Picture* loadPicture(const uint8_t* bytes, size_t size) {
    std::optional<fake::Image> image = fake::decodeBmp(bytes, size);
    if (!image) {
        fake::detail::record("load picture failed");
        return nullptr;
    }
    fake::detail::record("load picture " + std::to_string(image->width) + "x" +
                         std::to_string(image->height));
    ++fake::window().livePictures;
    return new Picture{std::move(*image)};
}

void unloadPicture(Picture* picture) {
    if (!picture)
        return;
    fake::detail::record("unload picture");
    --fake::window().livePictures;
    delete picture;
}

void drawPicture(Picture* picture, int x, int y, int width, int height, ScaleFilter filter) {
    if (!picture)
        return;
    fake::detail::record("draw " + std::to_string(x) + " " + std::to_string(y) + " " +
                         std::to_string(width) + " " + std::to_string(height) +
                         (filter == ScaleFilter::Smooth ? " smooth" : " nearest"));
    // Nearest-pixel scaling for both filters: the tests check where each source pixel went.
    fake::Image& canvas = fake::window().canvas;
    const fake::Image& source = picture->image;
    for (int dy = 0; dy < height; ++dy) {
        const int cy = y + dy;
        if (cy < 0 || cy >= canvas.height)
            continue;
        const int sy = static_cast<int>(static_cast<int64_t>(dy) * source.height / height);
        for (int dx = 0; dx < width; ++dx) {
            const int cx = x + dx;
            if (cx < 0 || cx >= canvas.width)
                continue;
            const int sx = static_cast<int>(static_cast<int64_t>(dx) * source.width / width);
            canvas.set(cx, cy, source.at(sx, sy));
        }
    }
}

std::vector<uint8_t> takeCanvasPicture() {
    fake::detail::record("canvas picture");
    const fake::Image& canvas = fake::window().canvas;
    return common::encodeBmp24(canvas.width, canvas.height, canvas.pixels.data(),
                               static_cast<size_t>(canvas.width));
}

} // namespace platform
