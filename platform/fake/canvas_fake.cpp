// The recording fake's canvas: a backing image of 0x00RRGGBB pixels, BMP pictures decoded
// here so that tests can see exactly what was drawn where, and the canvas picture written
// as the real backends write it.
#include "platform/canvas.h"

#include "bmpformat/bmp_layout.h"
#include "bmpformat/pixel_rows.h"
#include "platform/common/bmp24.h"
#include "platform/fake/fake_internal.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>

struct platform::Picture {
    fake::Image image;
};

namespace fake {

std::optional<Image> decodeBmp(const uint8_t* bytes, size_t size) {
    if (!bytes)
        return std::nullopt;
    const std::span<const uint8_t> file(bytes, size);
    const bmpformat::BmpParse parsed = bmpformat::parseBmp(file);
    if (!parsed.ok())
        return std::nullopt;
    const bmpformat::BmpLayout& l = parsed.layout;
    // The fake canvas's own rule: it takes what a grab and a canvas picture are (BI_RGB at
    // the six depths, every row whole with its padding) up to 65536 pixels a side, so that
    // a test's picture never costs more than a few gigabytes of pixels; an index past the
    // colour table draws black, as the screen would show no colour for it.
    if (l.compression != bmpformat::kBiRgb || !l.lastRowPadded || l.width > 1u << 16 ||
        l.height > 1u << 16)
        return std::nullopt;

    const auto width = static_cast<int32_t>(l.width);
    const auto height = static_cast<int32_t>(l.height);
    Image image(width, height, 0);
    std::vector<uint8_t> indices(l.width);
    std::vector<uint32_t> rgb(l.width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bmpformat::rowAt(file, l, uint32_t(y));
        if (l.bitCount <= 8) {
            bmpformat::unpackIndexRow(row, width, l.bitCount, indices.data());
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t index = indices[size_t(x)];
                rgb[size_t(x)] = 0;
                if (index < l.tableEntries) {
                    const uint8_t* e = bytes + l.tableOffset + 4ull * index;
                    rgb[size_t(x)] = (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
                }
            }
        } else {
            bmpformat::unpackRgbRow(row, width, l.bitCount, rgb.data());
        }
        for (int32_t x = 0; x < width; ++x)
            image.set(x, y, rgb[size_t(x)]);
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

Picture* loadPicture(bmpformat::BmpBytes&& bytes) {
    // The fake copies the pixels out and lets the bytes go at once.
    const bmpformat::BmpBytes taken = std::move(bytes);
    return loadPicture(taken.data(), taken.size());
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
