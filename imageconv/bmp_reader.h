// The converter's BMP reader. It accepts what Windows writes as an uncompressed DIB file:
// a BITMAPINFOHEADER (or the longer V2-V5 headers) at 1, 4, 8, 16, 24 or 32 bits per pixel,
// rows bottom-up or top-down, colour tables at the palette depths and BI_BITFIELDS masks at
// 16 and 32 bits. Anything else, and every file whose fields disagree with its length, is
// refused: the reader never reads outside the file and never allocates more than the file
// can fill.
#pragma once

#include "imageconv/bgr_image.h"

#include <cstdint>
#include <vector>

namespace imageconv {

// The largest picture accepted, in pixels: 2^28 (e.g. 16384 x 16384) keeps every size
// computation far from overflow and the expanded picture under 1 GiB.
constexpr uint64_t kMaxBmpPixels = uint64_t(1) << 28;

// Decodes a whole BMP file. On success `image` holds the picture; at 24 bits it keeps the
// file itself as its storage. On failure returns false, leaves `image` empty and points
// `why` at a short static text.
bool decodeBmp(std::vector<uint8_t> file, BgrImage& image, const char*& why);

} // namespace imageconv
