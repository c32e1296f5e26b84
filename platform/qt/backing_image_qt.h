// The canvas's backing image: what was drawn on the canvas, kept either upright or, when a
// picture's rows in the bottom-up order of a BMP file were taken over whole, in that order,
// so that a refresh hands the grab's rows to the canvas without turning them over.
//
// Rows kept bottom-up are a grab's: their fourth bytes are 0, which a window without an alpha
// channel (X11 at depth 24) ignores but one with it (a Wayland surface) shows as transparent.
// So they are painted opaque, and an image turned upright is made opaque once; an upright
// image is always opaque.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <utility>

class QPainter;

namespace platform::qt {

// Sets the fourth byte of every pixel of an RGB32 image to 0xFF.
void makeOpaque(QImage& image);

class BackingImage {
public:
    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    QSize size() const { return image_.size(); }
    QRect rect() const { return image_.rect(); }
    qsizetype sizeInBytes() const { return image_.sizeInBytes(); }
    // The image as it is kept, and whether its row 0 is the bottom row.
    const QImage& stored() const { return image_; }
    bool bottomUp() const { return bottomUp_; }

    // An upright image replaces the backing image.
    BackingImage& operator=(QImage upright) {
        image_ = std::move(upright);
        bottomUp_ = false;
        return *this;
    }
    // A whole picture replaces it; `bottomUp`: row 0 of `rows` is the bottom row.
    void take(QImage rows, bool bottomUp) {
        image_ = std::move(rows);
        bottomUp_ = bottomUp;
    }

    // The image upright, for drawing into it and handing it out: rows kept bottom-up are
    // turned over here, once, and made opaque.
    QImage& upright();

    // Paints the part `source` of the image (upright coordinates, clipped to the image) with
    // its top-left corner at `target`, as QPainter::drawImage(target, image, source) would,
    // every pixel opaque.
    void draw(QPainter& painter, QPoint target, const QRect& source) const;

private:
    QImage image_;
    bool bottomUp_ = false;
};

} // namespace platform::qt
