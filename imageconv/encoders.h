// The three encoders of the converter. Each turns a decoded picture into the bytes of a
// whole file in memory; on failure it returns false and says why in `error` (for JPEG and
// PNG the library's own message).
#pragma once

#include "imageconv/bgr_image.h"
#include "imageconv/output_bytes.h"

#include <string>

namespace imageconv {

struct JpegSettings {
    bool grayscale = false;
    int quality = 100; // 1 ... 100
    bool optimize = true;
    int smoothing = 0; // 0 ... 100
};

bool encodeJpeg(const BgrImage& image, const JpegSettings& settings, OutputBytes& out,
                std::string& error);
bool encodePng(const BgrImage& image, OutputBytes& out, std::string& error);
bool encodeBmp24(const BgrImage& image, OutputBytes& out, std::string& error);

} // namespace imageconv
