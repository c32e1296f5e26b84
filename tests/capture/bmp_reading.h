// Reading a grab back in tests: the BMP file header, the info header and single pixels
// addressed from the picture's top-left corner, as a viewer would show them. Written from the
// BMP layout itself (bottom-up rows, MSB-first sub-byte pixels), not from the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace testbmp {

inline uint32_t le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
inline uint16_t le16(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

class BmpView {
public:
    explicit BmpView(std::span<const uint8_t> bytes) : b_(bytes) {}

    bool hasHeaders() const { return b_.size() >= 54 && b_[0] == 0x42 && b_[1] == 0x4D; }
    uint32_t fileSize() const { return le32(b_, 2); }
    uint32_t offBits() const { return le32(b_, 10); }
    int32_t width() const { return static_cast<int32_t>(le32(b_, 18)); }
    int32_t height() const { return static_cast<int32_t>(le32(b_, 22)); }
    int bitCount() const { return le16(b_, 28); }
    size_t stride() const { return ((size_t(width()) * size_t(bitCount()) + 31) / 32) * 4; }

    // The row of picture line y (0 = top) starts here: rows are stored bottom-up.
    size_t rowStart(int32_t y) const { return offBits() + size_t(height() - 1 - y) * stride(); }

    // 32 and 24 bits: 0x00RRGGBB; 16 bits: the 5-5-5 word; 8, 4 and 1 bits: the index.
    uint32_t pixel(int32_t x, int32_t y) const {
        const size_t row = rowStart(y);
        switch (bitCount()) {
        case 32:
        case 24: {
            const size_t at = row + size_t(x) * size_t(bitCount() / 8);
            return uint32_t(b_[at + 2]) << 16 | uint32_t(b_[at + 1]) << 8 | b_[at];
        }
        case 16:
            return le16(b_, row + 2 * size_t(x));
        case 8:
            return b_[row + size_t(x)];
        case 4:
            return x % 2 == 0 ? b_[row + size_t(x) / 2] >> 4 : b_[row + size_t(x) / 2] & 0x0F;
        case 1:
            return (b_[row + size_t(x) / 8] >> (7 - x % 8)) & 1;
        default:
            return 0xFFFFFFFF;
        }
    }

    // The fourth byte of a 32-bit pixel.
    uint8_t padByte(int32_t x, int32_t y) const { return b_[rowStart(y) + 4 * size_t(x) + 3]; }

private:
    std::span<const uint8_t> b_;
};

} // namespace testbmp
