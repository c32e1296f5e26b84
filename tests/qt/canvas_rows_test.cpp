// The refresh's path without decoding: a grab's BMP bytes taken over as a picture whose
// image lies over the file's own pixel rows (in the file's bottom-up order), and the
// canvas's backing image that keeps such rows and paints them upright. A wrong row order, a
// wrong stride or a pixel taken from the wrong place shows as a wrong pixel here; a picture
// that never releases the bytes it took shows in the sanitizer build.
#include "bmp_fixture.h"
#include "bmpformat/bmp_bytes.h"
#include "platform/qt/backing_image_qt.h"
#include "platform/qt/picture_qt.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using bmpformat::BmpBytes;

// A BMP file from the tests' fixture (every pixel its own colour, the fourth byte of a
// 32-bit pixel not 0), in the buffer a grab makes, with its colours top row first.
struct File {
    BmpBytes bytes;
    std::vector<uint32_t> colours;
};

File bmpFile(int bits, int width, int height, bool topDown = false) {
    fixture::BmpLayout layout;
    layout.width = width;
    layout.height = topDown ? -height : height;
    layout.bitCount = uint16_t(bits);
    const fixture::BmpFixture f = fixture::makeBmp(layout);
    File file{BmpBytes(f.file.begin(), f.file.end()), {}};
    for (const fixture::Rgb& c : f.expected)
        file.colours.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
    return file;
}

// The colours of an image as it shows, top row first; a pixel that is not opaque shows as
// the impossible colour 0x1000000 (Format_RGB32 reads every pixel opaque).
std::vector<uint32_t> shown(const QImage& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.push_back(qAlpha(p) == 255 ? p & 0xFFFFFF : 0x1000000u);
        }
    return out;
}

// The picture turned upright, whichever order it keeps its rows in.
QImage upright(const platform::qt::PictureRows& picture) {
    return picture.bottomUp ? picture.rows.mirrored(false, true) : picture.rows;
}

struct Size {
    int width, height;
};
// One pixel, odd widths (no row a multiple of 16 bytes), one row, one column, and a width
// whose rows end just past a 16-byte step.
constexpr Size kSizes[] = {{1, 1}, {3, 2}, {5, 7}, {1, 9}, {17, 1}, {33, 4}};

TEST(BmpBytes, PixelRowsOfEveryBlockStartOnA16ByteBoundary) {
    // Behind the headers (54 bytes) and a colour table of 0, 64 or 1024 bytes; 8 bytes at 1 bit
    // per pixel leave them on an 8-byte boundary.
    for (size_t size : {size_t(55), size_t(54 + 1024 + 1), size_t(8294454)}) {
        SCOPED_TRACE("size " + std::to_string(size));
        BmpBytes bytes(size);
        for (size_t table : {0, 64, 1024}) {
            if (54 + table < size) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data() + 54 + table) % 16, 0u);
            }
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data() + 54 + 8) % 8, 0u);
        // Every byte is usable, the first and the last included.
        bytes.front() = 1;
        bytes.back() = 2;
        BmpBytes moved = std::move(bytes);
        EXPECT_EQ(moved.front(), 1);
        EXPECT_EQ(moved.back(), 2);
    }
}

TEST(TakePicture, BottomUpThirtyTwoBitRowsAreUsedWhereTheyLie) {
    for (const Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        File file = bmpFile(32, s.width, s.height);
        const uint8_t* rows = file.bytes.data() + 54;
        const platform::qt::PictureRows picture = platform::qt::takePicture(std::move(file.bytes));
        ASSERT_FALSE(picture.rows.isNull());
        EXPECT_TRUE(file.bytes.empty()) << "the bytes were taken over";
        // Not decoded: the image is the file's own rows, in the file's order.
        EXPECT_EQ(picture.rows.constBits(), rows);
        EXPECT_EQ(picture.rows.bytesPerLine(), 4 * s.width);
        EXPECT_EQ(picture.rows.format(), QImage::Format_RGB32);
        EXPECT_TRUE(picture.bottomUp);
        EXPECT_EQ(shown(upright(picture)), file.colours);
    }
}

TEST(TakePicture, OtherPicturesAreDecodedUprightAndTheBytesReleased) {
    // 24 bits, and 32 bits stored top-down: upright, opaque images of their own.
    for (const Size s : kSizes) {
        for (const auto& [bits, topDown] : {std::pair{24, false}, std::pair{32, true}}) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
                         std::to_string(bits) + (topDown ? " bits, top-down" : " bits"));
            File file = bmpFile(bits, s.width, s.height, topDown);
            const platform::qt::PictureRows picture =
                platform::qt::takePicture(std::move(file.bytes));
            ASSERT_FALSE(picture.rows.isNull());
            EXPECT_FALSE(picture.bottomUp);
            EXPECT_EQ(shown(picture.rows), file.colours);
            EXPECT_EQ(qAlpha(picture.rows.pixel(0, 0)), 255);
        }
    }
    // What is no picture gives none: a failed grab's one byte, nothing, a file cut short.
    BmpBytes cut = bmpFile(32, 4, 4).bytes;
    cut.resize(cut.size() - 1);
    for (BmpBytes bytes : {BmpBytes{0x00}, BmpBytes{}, cut}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_TRUE(platform::qt::takePicture(std::move(bytes)).rows.isNull());
    }
}

// The backing image painted into an image of the canvas's size, as the canvas's paint event
// paints it: the part `area` at the same place. The surface has an alpha channel, as a
// Wayland window's has: a pixel painted with the grab's fourth byte (0) would be transparent.
QImage painted(const platform::qt::BackingImage& backing, const QRect& area) {
    QImage out(backing.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(0xFF777777);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    backing.draw(painter, area.topLeft(), area);
    return out;
}

TEST(BackingImage, BottomUpRowsPaintAndTurnUprightAsTheyShow) {
    for (const Size s : kSizes) {
        for (bool bottomUp : {true, false}) {
            SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) +
                         (bottomUp ? " bottom-up" : " upright"));
            File file = bmpFile(32, s.width, s.height, !bottomUp);
            const platform::qt::PictureRows picture =
                platform::qt::takePicture(std::move(file.bytes));
            ASSERT_EQ(picture.bottomUp, bottomUp);
            platform::qt::BackingImage backing;
            backing.take(picture.rows, picture.bottomUp);
            EXPECT_EQ(backing.size(), QSize(s.width, s.height));

            // The whole image, then a part of it (the bottom-right pixels from (1, 1) on, as an
            // exposed part of a scrolled canvas), then a part reaching past it.
            const QRect whole(0, 0, s.width, s.height);
            EXPECT_EQ(shown(painted(backing, whole)), file.colours);
            const QRect part(1, 1, s.width, s.height);
            const QImage partPainted = painted(backing, part);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const uint32_t want =
                        x >= 1 && y >= 1 ? file.colours[size_t(y * s.width + x)] : 0x777777;
                    ASSERT_EQ(partPainted.pixel(x, y), 0xFF000000u | want) << x << "," << y;
                }

            // Turned upright for drawing into and handing out: the same picture.
            const QImage& up = backing.upright();
            EXPECT_EQ(shown(up), file.colours);
            for (int y = 0; y < up.height(); ++y)
                for (int x = 0; x < up.width(); ++x)
                    ASSERT_EQ(up.constScanLine(y)[4 * x + 3], 0xFF) << "opaque: " << x << "," << y;
            EXPECT_EQ(shown(painted(backing, whole)), file.colours);
        }
    }
}

// Kept rows are written straight into a 32-bit target when the painter only moves them by
// whole pixels, and go through the painter otherwise. Either way the target must show the
// same pixels, opaque, at the same places, and nothing outside what the painter may touch.
TEST(BackingImage, KeptRowsPaintAlikeWhereverThePainterWrites) {
    struct Target {
        const char* name;
        QImage::Format format;
        QPoint translation; // painter's own translation, undone at the draw
        bool clipPainter;   // the painter's clip: the left half
        bool clipSystem;    // the engine's system clip (a widget's paint event): the left half
    };
    const Target targets[] = {
        {"32-bit image", QImage::Format_ARGB32_Premultiplied, {}, false, false},
        {"RGB32 image", QImage::Format_RGB32, {}, false, false},
        {"translated painter", QImage::Format_ARGB32_Premultiplied, {3, 2}, false, false},
        {"clipped painter", QImage::Format_ARGB32_Premultiplied, {}, true, false},
        {"system clip", QImage::Format_RGB32, {-1, 1}, false, true},
        {"24-bit image", QImage::Format_RGB888, {}, false, false},
    };
    for (const Target& t : targets) {
        for (const Size s : kSizes) {
            SCOPED_TRACE(std::string(t.name) + " " + std::to_string(s.width) + "x" +
                         std::to_string(s.height));
            File file = bmpFile(32, s.width, s.height);
            const platform::qt::PictureRows picture =
                platform::qt::takePicture(std::move(file.bytes));
            ASSERT_TRUE(picture.bottomUp);
            platform::qt::BackingImage backing;
            backing.take(picture.rows, true);

            const QRect area(1, 1, s.width, s.height); // reaches past the image
            const QRect allowed(0, 0, (s.width + 1) / 2, s.height);
            QImage out(s.width, s.height, t.format);
            out.fill(QColor(0x77, 0x77, 0x77));
            {
                QPainter painter(&out);
                if (t.clipSystem)
                    painter.paintEngine()->setSystemClip(QRegion(allowed));
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.translate(t.translation);
                if (t.clipPainter)
                    painter.setClipRect(allowed.translated(-t.translation));
                backing.draw(painter, area.topLeft() - t.translation, area);
            }
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    const bool inClip = !(t.clipPainter || t.clipSystem) || allowed.contains(x, y);
                    const uint32_t want = x >= 1 && y >= 1 && inClip
                                              ? file.colours[size_t(y * s.width + x)]
                                              : 0x777777;
                    ASSERT_EQ(out.pixel(x, y), 0xFF000000u | want) << x << "," << y;
                }
        }
    }
}

TEST(BackingImage, AnUprightImageReplacesKeptRows) {
    platform::qt::BackingImage backing;
    backing.take(platform::qt::takePicture(bmpFile(32, 3, 2).bytes).rows, true);
    QImage white(2, 3, QImage::Format_RGB32);
    white.fill(Qt::white);
    backing = white;
    EXPECT_EQ(backing.size(), QSize(2, 3));
    EXPECT_EQ(shown(painted(backing, backing.rect())), std::vector<uint32_t>(6, 0xFFFFFF));
    EXPECT_EQ(backing.upright().constBits(), white.constBits()) << "nothing turned over";
}

} // namespace
