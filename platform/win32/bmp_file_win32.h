// A BMP file's parts as GDI takes them. The info header and the colour table are copied into
// a 4-byte-aligned buffer (in the file they start at offset 14, where a BITMAPINFO may not be
// read in place); the pixel rows are used where they lie. Every size is checked against the
// file's length first, so GDI never reads past the bytes it was given.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace win32 {

struct DibParts {
    std::vector<uint32_t> info; // BITMAPINFOHEADER (or a later version), masks, colour table
    const uint8_t* pixels = nullptr;
    size_t pixelBytes = 0;
    int width = 0;
    int height = 0; // rows, whichever way they run

    const BITMAPINFO* bitmapInfo() const {
        return reinterpret_cast<const BITMAPINFO*>(info.data());
    }
};

// The parts of an uncompressed BMP file (1, 4, 8, 16, 24 or 32 bits per pixel, BI_RGB, or
// BI_BITFIELDS at 16 and 32); nothing for any other bytes.
std::optional<DibParts> readBmpFile(const uint8_t* bytes, size_t size);

} // namespace win32
