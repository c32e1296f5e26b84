// The canvas's backing image, upright or bottom-up: turning it over when it must be upright,
// and painting a part of it either way.
#include "platform/qt/backing_image_qt.h"

#include <QPainter>

#include <utility>

namespace platform::qt {

QImage& BackingImage::upright() {
    if (bottomUp_) {
        image_ = std::move(image_).mirrored(false, true);
        bottomUp_ = false;
    }
    return image_;
}

void BackingImage::draw(QPainter& painter, QPoint target, const QRect& source) const {
    if (!bottomUp_) {
        painter.drawImage(target, image_, source);
        return;
    }
    const QRect part = source & image_.rect();
    if (part.isEmpty())
        return;
    const QPoint at = target + (part.topLeft() - source.topLeft());
    // One row at a time, each from its stored place: as fast as one copy of the whole part
    // (the painter's cost per call is small against a row of pixels), and no pixel is copied
    // twice.
    const int bottom = image_.height() - 1;
    for (int r = 0; r < part.height(); ++r)
        painter.drawImage(QPoint(at.x(), at.y() + r), image_,
                          QRect(part.x(), bottom - (part.y() + r), part.width(), 1));
}

} // namespace platform::qt
