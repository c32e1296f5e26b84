// Pictures from in-memory image files, as the canvas draws them.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace platform::qt {

// The image in `bytes` as an opaque 32-bit image (QImage::Format_RGB32); a null image for
// empty bytes or bytes in no format Qt reads. Uncompressed 16-, 24- and 32-bit BMP files,
// what every grab of a true-colour screen is, are read here directly, row by row (16 bits
// as 5-5-5 with 31 -> 255, as Windows shows them); a BMP file that the BMP layout parser
// refuses is no picture; every other picture goes through Qt's image readers, which
// recognise it from its first bytes.
QImage decodePicture(const uint8_t* bytes, size_t size);

} // namespace platform::qt
