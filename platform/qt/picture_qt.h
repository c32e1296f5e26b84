// Pictures from in-memory image files, as the canvas draws them.
#pragma once

#include "bmpformat/bmp_bytes.h"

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

// A picture as the canvas draws it: its rows in a 32-bit image, either upright or in the
// bottom-up order in which a BMP file stores them (row 0 of `rows` is then the bottom row).
struct PictureRows {
    QImage rows;
    bool bottomUp = false;
};

// Takes the bytes of a BMP file over. What a grab of a true-colour screen is, a bottom-up
// 32-bit BI_RGB file whose rows all lie in the bytes, is not decoded: the image is made over
// the pixel rows where they lie, in the file's row order (bottomUp), and owns the bytes from
// then on (they go with the last copy of the image). Its fourth bytes stay as the file has
// them (0 in a grab), so it is no opaque image yet: the canvas makes the pixels it shows or
// turns upright opaque (backing_image_qt.h). Anything else is decoded as decodePicture does
// (upright, opaque), and the bytes are released at once. A null image for what is no picture.
PictureRows takePicture(bmpformat::BmpBytes&& bytes);

} // namespace platform::qt
