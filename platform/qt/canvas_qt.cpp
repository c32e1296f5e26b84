// The canvas functions of platform/canvas.h on Qt: pictures are QImages, drawn scaled into
// the canvas's backing image, which then repaints the changed part.
#include "platform/canvas.h"

#include "platform/common/bmp24.h"
#include "platform/qt/picture_qt.h"
#include "platform/qt/widgets_qt.h"

#include <QPainter>

struct platform::Picture {
    QImage image;
};

namespace platform {

Picture* loadPicture(const uint8_t* bytes, size_t size) {
    QImage image = qt::decodePicture(bytes, size);
    if (image.isNull())
        return nullptr;
    return new Picture{std::move(image)};
}

void unloadPicture(Picture* picture) {
    delete picture;
}

void drawPicture(Picture* picture, int x, int y, int width, int height, ScaleFilter filter) {
    qt::CanvasWidget* canvas = qt::mainWidgets().canvas;
    if (!picture || !canvas || width <= 0 || height <= 0 || canvas->backing().isNull())
        return;
    const QImage& source = picture->image;
    // Qt's smooth scaling averages the source pixels that fall on each target pixel when it
    // shrinks (the area averaging of GDI's HALFTONE); the fast one takes the nearest pixel.
    const QImage scaled =
        source.size() == QSize(width, height)
            ? source
            : source.scaled(width, height, Qt::IgnoreAspectRatio,
                            filter == ScaleFilter::Smooth ? Qt::SmoothTransformation
                                                          : Qt::FastTransformation);
    QImage& backing = canvas->backing();
    if (x == 0 && y == 0 && scaled.size() == backing.size() &&
        scaled.format() == backing.format()) {
        // The picture covers the whole backing image: a plain source copy of it would give
        // exactly its pixels, so the backing image takes them over (QImage shares its
        // pixels; the picture is unloaded right after) instead of copying every byte once
        // more. This is every refresh: the grab is drawn over the whole canvas.
        backing = scaled;
    } else {
        QPainter painter(&backing);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(x, y, scaled);
    }
    canvas->updateDevice(QRect(x, y, width, height));
}

std::vector<uint8_t> takeCanvasPicture() {
    qt::CanvasWidget* canvas = qt::mainWidgets().canvas;
    if (!canvas)
        return {};
    const QImage& image = canvas->backing();
    if (image.isNull())
        return common::encodeBmp24(0, 0, nullptr, 0);
    // Format_RGB32 rows are whole 32-bit words apart.
    return common::encodeBmp24(image.width(), image.height(),
                               reinterpret_cast<const uint32_t*>(image.constBits()),
                               static_cast<size_t>(image.bytesPerLine()) / 4);
}

} // namespace platform
