// The canvas functions of platform/canvas.h on Qt: pictures are QImages, drawn scaled into
// the canvas's backing image, which then repaints the changed part.
#include "platform/canvas.h"

#include "platform/common/bmp24.h"
#include "platform/qt/area_shrink.h"
#include "platform/qt/picture_qt.h"
#include "platform/qt/widgets_qt.h"

#include <QPainter>

struct platform::Picture {
    qt::PictureRows picture;
};

namespace platform {

Picture* loadPicture(const uint8_t* bytes, size_t size) {
    QImage image = qt::decodePicture(bytes, size);
    if (image.isNull())
        return nullptr;
    return new Picture{{std::move(image), false}};
}

Picture* loadPicture(bmpformat::BmpBytes&& bytes) {
    qt::PictureRows picture = qt::takePicture(std::move(bytes));
    if (picture.rows.isNull())
        return nullptr;
    return new Picture{std::move(picture)};
}

void unloadPicture(Picture* picture) {
    delete picture;
}

void drawPicture(Picture* picture, int x, int y, int width, int height, ScaleFilter filter) {
    qt::CanvasWidget* canvas = qt::mainWidgets().canvas;
    if (!picture || !canvas || width <= 0 || height <= 0 || canvas->backingImage().isNull())
        return;
    const QImage& source = picture->picture.rows;
    const bool bottomUp = picture->picture.bottomUp;
    qt::BackingImage& backing = canvas->backingImage();
    const QSize size(width, height);
    // The refresh in a scaled mode: the whole grab shrunk over the whole canvas. Averaged
    // here straight from the grab's rows into the new upright image, in one pass, instead
    // of by Qt's smooth scaling of the rows as they lie (a picture of its own, several
    // passes and threads, which cost two thirds of such a refresh).
    const qt::PixelRows rows{
        reinterpret_cast<const uint32_t*>(source.constScanLine(bottomUp ? source.height() - 1 : 0)),
        (bottomUp ? -1 : 1) * source.bytesPerLine() / 4, source.width(), source.height()};
    if (filter == ScaleFilter::Smooth && x == 0 && y == 0 && size == backing.size() &&
        size != source.size() && source.format() == QImage::Format_RGB32 &&
        qt::canShrinkByArea(rows, width, height)) {
        QImage shrunk(size, QImage::Format_RGB32);
        if (!shrunk.isNull()) {
            qt::shrinkByArea(rows, reinterpret_cast<uint32_t*>(shrunk.bits()),
                             shrunk.bytesPerLine() / 4, width, height);
            backing = std::move(shrunk);
            canvas->updateDevice(QRect(x, y, width, height));
            return;
        }
    }
    // Qt's smooth scaling averages the source pixels that fall on each target pixel when it
    // shrinks (the area averaging of GDI's HALFTONE); the fast one takes the nearest pixel.
    // Rows kept bottom-up are scaled as they are, into a bottom-up result.
    const QImage scaled =
        source.size() == QSize(width, height)
            ? source
            : source.scaled(width, height, Qt::IgnoreAspectRatio,
                            filter == ScaleFilter::Smooth ? Qt::SmoothTransformation
                                                          : Qt::FastTransformation);
    if (x == 0 && y == 0 && scaled.size() == backing.size() &&
        scaled.format() == QImage::Format_RGB32) {
        // The picture covers the whole backing image: a plain source copy of it would give
        // exactly its pixels, so the backing image takes them over (QImage shares its
        // pixels; the picture is unloaded right after) instead of copying every byte once
        // more, in the picture's own row order. This is every refresh: the grab is drawn
        // over the whole canvas, and in 1∶1 the canvas then shows the grab's own rows.
        backing.take(scaled, bottomUp);
    } else {
        // Upright and opaque, as the backing image always is once it is drawn into.
        QImage upright = bottomUp ? scaled.mirrored(false, true) : scaled;
        if (bottomUp)
            qt::makeOpaque(upright);
        QPainter painter(&canvas->backing());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(x, y, upright);
    }
    canvas->updateDevice(QRect(x, y, width, height));
}

std::vector<uint8_t> takeCanvasPicture() {
    qt::CanvasWidget* canvas = qt::mainWidgets().canvas;
    if (!canvas)
        return {};
    // Read as it is kept: rows kept bottom-up are read from the last one up, the order the
    // BMP file wants, instead of being turned over first.
    const qt::BackingImage& backing = canvas->backingImage();
    const QImage& image = backing.stored();
    if (image.isNull())
        return common::encodeBmp24(0, 0, nullptr, 0);
    // Format_RGB32 rows are whole 32-bit words apart.
    const auto* first = reinterpret_cast<const uint32_t*>(image.constBits());
    const ptrdiff_t stride = image.bytesPerLine() / 4;
    if (backing.bottomUp())
        return common::encodeBmp24(image.width(), image.height(),
                                   first + (image.height() - 1) * stride, -stride);
    return common::encodeBmp24(image.width(), image.height(), first, stride);
}

} // namespace platform
