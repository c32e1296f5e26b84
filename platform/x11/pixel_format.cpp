// Reading single pixels of an X image in any of the formats a root window can have.
#include "platform/x11/pixel_format.h"

#include "capture/bitmap_info.h"

#include <algorithm>
#include <bit>

namespace platform::x11 {

Channel::Channel(uint32_t mask) : mask_(mask) {
    if (mask_ == 0)
        return;
    shift_ = std::countr_zero(mask_);
    const uint32_t max = mask_ >> shift_;
    // Wider channels than 16 bits do not exist; their low bits would not matter anyway.
    const uint32_t levels = std::min<uint32_t>(max, 0xFFFF) + 1;
    to8_.resize(levels);
    for (uint32_t v = 0; v < levels; ++v)
        to8_[v] = static_cast<uint8_t>((uint64_t(v) * 255 + max / 2) / max);
}

PixelFormat PixelFormat::trueColour(int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                    uint32_t blueMask, bool msbByteOrder, int scanlinePad) {
    PixelFormat f;
    f.bitsPerPixel = bitsPerPixel;
    f.scanlinePad = scanlinePad;
    f.msbByteOrder = msbByteOrder;
    f.red = Channel(redMask);
    f.green = Channel(greenMask);
    f.blue = Channel(blueMask);
    return f;
}

PixelFormat PixelFormat::colourMapped(int bitsPerPixel, std::vector<uint32_t> palette,
                                      bool msbByteOrder, bool msbBitOrder, int scanlinePad) {
    PixelFormat f;
    f.bitsPerPixel = bitsPerPixel;
    f.scanlinePad = scanlinePad;
    f.msbByteOrder = msbByteOrder;
    f.msbBitOrder = msbBitOrder;
    f.indexed = true;
    f.palette = std::move(palette);
    return f;
}

bool PixelFormat::usable() const {
    return isSupportedBitCount(bitsPerPixel) && scanlinePad > 0 && scanlinePad % 8 == 0 &&
           (!indexed || !palette.empty());
}

size_t PixelFormat::rowBytes(int32_t width) const {
    const uint64_t bits = uint64_t(width) * uint32_t(bitsPerPixel);
    const uint64_t pad = uint32_t(scanlinePad);
    return static_cast<size_t>((bits + pad - 1) / pad * pad / 8);
}

uint32_t PixelFormat::raw(const uint8_t* row, int32_t x) const {
    switch (bitsPerPixel) {
    case 32: {
        const uint8_t* p = row + 4 * size_t(x);
        return msbByteOrder
                   ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                   : bmpformat::readLE32(p);
    }
    case 24: {
        const uint8_t* p = row + 3 * size_t(x);
        return msbByteOrder ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                            : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    case 16: {
        const uint8_t* p = row + 2 * size_t(x);
        return msbByteOrder ? (uint32_t(p[0]) << 8 | p[1]) : bmpformat::readLE16(p);
    }
    case 8:
        return row[x];
    case 4: {
        // A Z-pixmap's nibbles follow the image byte order.
        const uint8_t byte = row[x / 2];
        const bool high = (x % 2 == 0) == msbByteOrder;
        return high ? byte >> 4 : byte & 0x0F;
    }
    case 1: {
        const uint8_t byte = row[x / 8];
        const int bit = msbBitOrder ? 7 - x % 8 : x % 8;
        return (byte >> bit) & 1;
    }
    default:
        return 0;
    }
}

bool PixelFormat::isLittleEndianBgrx() const {
    return std::endian::native == std::endian::little && bitsPerPixel == 32 && !msbByteOrder &&
           !indexed && red.mask() == 0xFF0000 && green.mask() == 0xFF00 && blue.mask() == 0xFF;
}

} // namespace platform::x11
