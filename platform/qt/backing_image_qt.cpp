// The canvas's backing image, upright or bottom-up: turning it over when it must be upright,
// and painting a part of it either way.
#include "platform/qt/backing_image_qt.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::qt {

namespace {

// `src` and `dst` may be the same row (made opaque in place), so the compiler cannot
// vectorise the plain loop by itself: four pixels at a time by hand, which a row read from
// memory (a grab's rows are written past the cache) needs to keep the memory busy.
void opaqueRow(const uint32_t* src, uint32_t* dst, int count) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(p, alpha));
    }
#endif
    for (; x < count; ++x)
        dst[x] = src[x] | 0xFF000000u;
}

// The image that `painter` writes into, when its pixels can be written directly: the
// raster engine on a 32-bit image (a widget's backing store, or an image painted on), an
// integer translation between the painter's units and the image's pixels, no clipping of
// the painter's own, full opacity. `offset` is that translation; `allowed` the system clip
// (the part of a backing store a paint event may touch), empty when there is none.
QImage* directTarget(QPainter& painter, QPoint& offset, QRegion& allowed) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
        painter.opacity() != 1.0)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // The canvas undoes the display's scaling: the product is 1 up to rounding.
    const QTransform t = painter.deviceTransform();
    constexpr double kSlack = 1e-6;
    if (t.type() > QTransform::TxScale || std::abs(t.m11() - 1) > kSlack ||
        std::abs(t.m22() - 1) > kSlack)
        return nullptr;
    const double dx = std::round(t.dx()), dy = std::round(t.dy());
    if (std::abs(t.dx() - dx) > kSlack || std::abs(t.dy() - dy) > kSlack)
        return nullptr;
    offset = QPoint(int(dx), int(dy));
    allowed = engine->systemClip();
    return image;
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
    const QRect part = source & image_.rect();
    if (part.isEmpty())
        return;
    const QPoint at = target + (part.topLeft() - source.topLeft());
    auto storedRow = [this](int y) {
        return reinterpret_cast<const uint32_t*>(
            image_.constScanLine(bottomUp_ ? image_.height() - 1 - y : y));
    };
    // Written straight into the target where it allows: each pixel shown is read and
    // written once, with no call into the painter per row, and none of the threads Qt
    // splits a large image's copy over (whose hand-overs cost more than the copy).
    QPoint offset;
    QRegion allowed;
    QImage* device =
        image_.format() == QImage::Format_RGB32 ? directTarget(painter, offset, allowed) : nullptr;
    if (device) {
        const QRect placed = QRect(at + offset, part.size()) & device->rect();
        const QRegion region = allowed.isEmpty() ? QRegion(placed) : allowed & placed;
        // From the placed rectangle back to the image: image y = placed y - shift.
        const QPoint shift = at + offset - part.topLeft();
        // The painter writes into the pixels the image had when it began; the image's
        // non-const accessors could detach it from them, so the rows are taken read-only.
        const QImage& pixels = *device;
        for (const QRect& r : region)
            for (int i = 0; i < r.height(); ++i) {
                // Rows kept bottom-up are read from the bottom one up: upwards in memory,
                // the direction the processor fetches ahead in.
                const int y = bottomUp_ ? r.bottom() - i : r.top() + i;
                opaqueRow(storedRow(y - shift.y()) + (r.left() - shift.x()),
                          const_cast<uint32_t*>(
                              reinterpret_cast<const uint32_t*>(pixels.constScanLine(y))) +
                              r.left(),
                          r.width());
            }
        return;
    }
    if (!bottomUp_) {
        painter.drawImage(at, image_, part);
        return;
    }
    // One row at a time, each from its stored place and made opaque on the way through a
    // one-row image that stays in the cache: the painter's cost per call is small against a
    // row of pixels, and only the part shown is touched.
    QImage line(part.width(), 1, QImage::Format_RGB32);
    auto* opaque = reinterpret_cast<uint32_t*>(line.bits());
    for (int r = 0; r < part.height(); ++r) {
        opaqueRow(storedRow(part.y() + r) + part.x(), opaque, part.width());
        painter.drawImage(QPoint(at.x(), at.y() + r), line);
    }
}

} // namespace platform::qt
