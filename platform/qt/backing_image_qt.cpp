// The canvas's backing image, upright or bottom-up: turning it over when it must be upright,
// and painting a part of it either way.
#include "platform/qt/backing_image_qt.h"

#include <QPainter>

#include <cstdint>
#include <utility>

namespace platform::qt {

namespace {

void opaqueRow(const uint32_t* src, uint32_t* dst, int count) {
    for (int x = 0; x < count; ++x)
        dst[x] = src[x] | 0xFF000000u;
}

} // namespace

void makeOpaque(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        opaqueRow(row, row, image.width());
    }
}

QImage& BackingImage::upright() {
    if (bottomUp_) {
        image_ = std::move(image_).mirrored(false, true);
        makeOpaque(image_);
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
    // One row at a time, each from its stored place and made opaque on the way through a
    // one-row image that stays in the cache: the painter's cost per call is small against a
    // row of pixels, and only the part shown is touched.
    QImage line(part.width(), 1, QImage::Format_RGB32);
    auto* opaque = reinterpret_cast<uint32_t*>(line.bits());
    const int bottom = image_.height() - 1;
    for (int r = 0; r < part.height(); ++r) {
        opaqueRow(reinterpret_cast<const uint32_t*>(image_.constScanLine(bottom - (part.y() + r))) +
                      part.x(),
                  opaque, part.width());
        painter.drawImage(QPoint(at.x(), at.y() + r), line);
    }
}

} // namespace platform::qt
