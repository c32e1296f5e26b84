// How an X server stores the pixels of its root window, as plain values: bits per pixel,
// scanline padding, byte and bit order, and either the three channel masks of a true-colour
// visual or the colours of a colour-mapped one. Read from the server by visual_format.cpp;
// kept free of xcb so that the conversion of such pixels can be tested without a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::x11 {

// One colour channel of a true-colour visual: where it sits in a pixel value and its values
// scaled to 0 ... 255 (rounded to the nearest).
class Channel {
public:
    explicit Channel(uint32_t mask = 0);

    uint32_t mask() const { return mask_; }
    // The channel of `pixel`, 0 ... 255; 0 for a channel without mask.
    uint32_t value(uint32_t pixel) const {
        if (mask_ == 0)
            return 0;
        const uint32_t v = (pixel & mask_) >> shift_;
        return to8_[v < to8_.size() ? v : to8_.size() - 1];
    }

private:
    uint32_t mask_ = 0;
    int shift_ = 0;
    std::vector<uint8_t> to8_;
};

struct PixelFormat {
    int bitsPerPixel = 0;
    int scanlinePad = 32;          // rows are padded to a multiple of this many bits
    bool msbByteOrder = false;     // the server's image byte order
    bool msbBitOrder = false;      // the server's bitmap bit order (1-bit pixels)
    bool indexed = false;          // colour-mapped: pixel values index `palette`
    Channel red, green, blue;      // true colour
    std::vector<uint32_t> palette; // colour-mapped: 0x00RRGGBB of each pixel value

    static PixelFormat trueColour(int bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                  uint32_t blueMask, bool msbByteOrder = false,
                                  int scanlinePad = 32);
    static PixelFormat colourMapped(int bitsPerPixel, std::vector<uint32_t> palette,
                                    bool msbByteOrder = false, bool msbBitOrder = false,
                                    int scanlinePad = 32);

    // Whether a picture can be made of such pixels: a bitmap depth (1, 4, 8, 16, 24, 32), a
    // whole-byte padding, and for a colour-mapped visual a palette that could be read.
    bool usable() const;

    // Bytes of one row of `width` pixels, padding included.
    size_t rowBytes(int32_t width) const;

    // The pixel value of pixel `x` of a row.
    uint32_t raw(const uint8_t* row, int32_t x) const;

    // 0x00RRGGBB of a pixel value (black for a value beyond the palette).
    uint32_t colour(uint32_t pixel) const {
        if (indexed)
            return pixel < palette.size() ? palette[pixel] : 0;
        return red.value(pixel) << 16 | green.value(pixel) << 8 | blue.value(pixel);
    }

    // The everyday X server: 24 bits of colour in 32-bit little-endian words, exactly the
    // B,G,R,x bytes of a 32-bit block.
    bool isLittleEndianBgrx() const;
};

} // namespace platform::x11
