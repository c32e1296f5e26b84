// Root pixels into block rows: a streaming copy for the everyday 32-bit BGRx root into a
// 32-bit block, and a row converter through 0x00RRGGBB for every other pair of formats.
#include "platform/x11/pixel_convert.h"

#include "capture/bitmap_info.h"
#include "capture/pixel_pack.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace platform::x11 {

namespace {

// The hot path: the B,G,R bytes stay where they are, the fourth byte becomes 0. It is
// bound by memory speed once it moves 16 bytes at a time; a pixel at a time it costs the
// grab as much again as the server's own copy. The picture is written with streaming
// stores, which go to memory without first reading each destination line into the cache:
// the grab writes several megabytes that it never reads back, and with plain stores the
// copy of a 1920 x 1080 picture took 1.4 to 2 times as long here. Call finishStreaming
// before the picture is read.
void copyBgrx(uint8_t* __restrict dst, const uint8_t* __restrict src, int32_t count) {
    const size_t n = 4 * size_t(count);
    size_t i = 0;
    auto byteAt = [dst, src](size_t k) { dst[k] = k % 4 == 3 ? 0 : src[k]; };
#if defined(__SSE2__)
    // Streaming stores need 16-byte aligned addresses; inside a BMP file the rows start
    // anywhere, so the first bytes go one at a time and the mask follows their pixel phase.
    const size_t head = std::min<size_t>((16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15, n);
    for (; i < head; ++i)
        byteAt(i);
    alignas(16) std::array<uint8_t, 16> maskBytes;
    for (size_t j = 0; j < 16; ++j)
        maskBytes[j] = (head + j) % 4 == 3 ? 0 : 0xFF;
    const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(maskBytes.data()));
    auto stream = [dst, src, keep](size_t k) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k));
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + k), _mm_and_si128(p, keep));
    };
    for (; i + 64 <= n; i += 64) {
        stream(i);
        stream(i + 16);
        stream(i + 32);
        stream(i + 48);
    }
    for (; i + 16 <= n; i += 16)
        stream(i);
#endif
    for (; i < n; ++i)
        byteAt(i);
}

// Orders the streaming stores of copyBgrx before whatever reads the picture next.
void finishStreaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

// Writes colour-table indices into a row of 8, 4 or 1 bits per pixel.
void putIndices(const uint8_t* index, int32_t count, int32_t bitCount, uint8_t* row) {
    switch (bitCount) {
    case 8:
        std::memcpy(row, index, size_t(count));
        break;
    case 4:
        for (int32_t x = 0; x < count; x += 2)
            row[x / 2] = static_cast<uint8_t>(index[x] << 4 | (x + 1 < count ? index[x + 1] : 0));
        break;
    case 1:
        for (int32_t x = 0; x < count; x += 8) {
            uint8_t byte = 0;
            for (int32_t b = 0; b < 8 && x + b < count; ++b)
                byte = static_cast<uint8_t>(byte | (index[x + b] & 1) << (7 - b));
            row[x / 8] = byte;
        }
        break;
    default:
        break;
    }
}

// Any root format into any block depth, one row at a time through 0x00RRGGBB.
class RowConverter {
public:
    RowConverter(const PixelFormat& f, BlockBytes block)
        : f_(f), packer_(block), bitCount_(infoBitCount(block)) {
        const size_t width = static_cast<size_t>(pixelWidth(block));
        line_.resize(width);
        if (bitCount_ <= 8) {
            indices_.resize(width);
            black_ = packer_.nearestIndex(0);
            // A colormapped root maps each of its pixel values to a table entry once.
            if (f_.indexed)
                for (uint32_t colour : f_.palette)
                    paletteToIndex_.push_back(packer_.nearestIndex(colour));
        }
    }

    // `src` is the root row holding picture pixel x at image pixel x + srcOffset.
    void convert(const std::vector<Span>& spans, const uint8_t* src, int32_t srcOffset,
                 uint8_t* row) {
        const auto width = static_cast<int32_t>(line_.size());
        if (bitCount_ <= 8) {
            std::fill(indices_.begin(), indices_.end(), black_);
            for (const Span& s : spans)
                for (int32_t x = s.begin; x < s.end; ++x)
                    indices_[size_t(x)] = indexOf(f_.raw(src, x + srcOffset));
            putIndices(indices_.data(), width, bitCount_, row);
            return;
        }
        std::fill(line_.begin(), line_.end(), 0u);
        for (const Span& s : spans)
            for (int32_t x = s.begin; x < s.end; ++x)
                line_[size_t(x)] = f_.colour(f_.raw(src, x + srcOffset));
        packer_.pack(line_.data(), width, row);
    }

private:
    uint8_t indexOf(uint32_t pixel) {
        if (f_.indexed)
            return pixel < paletteToIndex_.size() ? paletteToIndex_[pixel] : black_;
        // Neighbouring pixels mostly share their colour: skip the table search for them.
        const uint32_t colour = f_.colour(pixel);
        if (colour != lastColour_) {
            lastColour_ = colour;
            lastIndex_ = packer_.nearestIndex(colour);
        }
        return lastIndex_;
    }

    const PixelFormat& f_;
    RowPacker packer_;
    int32_t bitCount_;
    std::vector<uint32_t> line_;
    std::vector<uint8_t> indices_;
    std::vector<uint8_t> paletteToIndex_;
    uint8_t black_ = 0;
    uint32_t lastColour_ = ~0u;
    uint8_t lastIndex_ = 0;
};

} // namespace

void writePictureRows(const PixelFormat& format, const RootPixels& image, Visibility& visibility,
                      int32_t left, int32_t top, std::span<uint8_t> block) {
    const int32_t width = pixelWidth(block);
    const int32_t height = pixelHeight(block);
    const int32_t bitCount = infoBitCount(block);
    const int32_t stride = pixelStride(block);
    const ScreenRect& area = image.area;
    const bool inRoot = image.data && area.left < area.right && area.top < area.bottom;

    uint8_t* const pixels = block.data() + pixelOffset(block);
    const bool fast = bitCount == 32 && format.isLittleEndianBgrx();
    std::unique_ptr<RowConverter> converter;
    if (!fast)
        converter = std::make_unique<RowConverter>(format, block);
    const std::vector<Span> none;
    // Picture pixel x is image pixel x + srcOffset.
    const int32_t srcOffset = left - area.left;

    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + size_t(height - 1 - y) * size_t(stride);
        const int64_t sy = int64_t(top) + y;
        const bool rowInImage = inRoot && sy >= area.top && sy < area.bottom;
        const std::vector<Span>& spans = rowInImage ? visibility.row(y) : none;
        const uint8_t* src =
            rowInImage ? image.data + size_t(sy - area.top) * image.stride : nullptr;
        if (!fast) {
            // The block's memory holds anything before: the padding is written too.
            converter->convert(spans, src, srcOffset, row);
            zeroRowPadding(row, width, bitCount, stride);
            continue;
        }
        int32_t x = 0;
        for (const Span& s : spans) {
            std::memset(row + 4 * size_t(x), 0, 4 * size_t(s.begin - x));
            copyBgrx(row + 4 * size_t(s.begin), src + 4 * size_t(s.begin + srcOffset),
                     s.end - s.begin);
            x = s.end;
        }
        std::memset(row + 4 * size_t(x), 0, 4 * size_t(width - x));
    }
    if (fast)
        finishStreaming();
}

} // namespace platform::x11
