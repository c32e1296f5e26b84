// Reading pictures as the canvas draws them: the direct path for uncompressed true-colour
// BMP files (the grabs) must put every pixel where Qt's own reader would, with 5-bit
// channels stretched to full intensity; anything else goes to Qt, and what is no picture
// gives none.
#include "platform/qt/picture_qt.h"

#include "bmp_fixture.h"
#include "broken_bmps.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A BMP file of 0x00RRGGBB pixels (top row first) at 16 (5-5-5), 24 or 32 bits; a negative
// `storedHeight` stores the rows top-down.
std::vector<uint8_t> bmp(int bits, int width, const std::vector<uint32_t>& pixels,
                         bool topDown = false) {
    const int height = int(pixels.size()) / width;
    const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
    std::vector<uint8_t> b(54 + stride * size_t(height), 0xEE); // padding bytes not zero
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, uint32_t(b.size()));
    put32(b, 6, 0);
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(width));
    put32(b, 22, uint32_t(topDown ? -height : height));
    put16(b, 26, 1);
    put16(b, 28, uint16_t(bits));
    for (size_t i = 30; i < 54; ++i)
        b[i] = 0;
    for (int y = 0; y < height; ++y) {
        const int row = topDown ? y : height - 1 - y;
        uint8_t* p = b.data() + 54 + stride * size_t(row);
        for (int x = 0; x < width; ++x) {
            const uint32_t c = pixels[size_t(y * width + x)];
            const uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), bl = uint8_t(c);
            if (bits == 32) {
                p[4 * x] = bl, p[4 * x + 1] = g, p[4 * x + 2] = r, p[4 * x + 3] = 0x5A;
            } else if (bits == 24) {
                p[3 * x] = bl, p[3 * x + 1] = g, p[3 * x + 2] = r;
            } else {
                const uint16_t v = uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (bl >> 3));
                p[2 * x] = uint8_t(v), p[2 * x + 1] = uint8_t(v >> 8);
            }
        }
    }
    return b;
}

QImage decode(const std::vector<uint8_t>& bytes) {
    return platform::qt::decodePicture(bytes.data(), bytes.size());
}

std::vector<uint32_t> pixelsOf(const QImage& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(image.pixel(x, y) & 0xFFFFFF);
    return out;
}

// Three columns (24-bit rows need padding), two rows (their order matters).
const std::vector<uint32_t> kScene = {0xFF0000, 0x00FF00, 0x0000FF,  // top
                                      0x102030, 0xFFFFFF, 0x000000}; // bottom

TEST(Picture, ReadsTrueColourBmpRowsInPlace) {
    struct Case {
        int bits;
        bool topDown;
        std::vector<uint32_t> expected;
    } cases[] = {
        {32, false, kScene},
        {32, true, kScene},
        {24, false, kScene},
        {24, true, kScene},
        // 5 bits a channel: 0x10 -> 2 -> 0x10, 0x20 -> 4 -> 0x21, 0x30 -> 6 -> 0x31; full
        // channels stay full.
        {16, false, {0xFF0000, 0x00FF00, 0x0000FF, 0x102131, 0xFFFFFF, 0x000000}},
    };
    for (const Case& c : cases) {
        const QImage image = decode(bmp(c.bits, 3, kScene, c.topDown));
        ASSERT_FALSE(image.isNull()) << c.bits;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.size(), QSize(3, 2));
        EXPECT_EQ(pixelsOf(image), c.expected) << c.bits << (c.topDown ? " top-down" : "");
        // Opaque: the fourth byte of a 32-bit pixel is no alpha.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    }
}

// 32-bit rows go several pixels at a time with the rest one by one: widths around those
// steps, every pixel a different colour, the fourth byte of the file (0x5A) never alpha.
TEST(Picture, ThirtyTwoBitRowsOfEveryWidthKeepEachPixel) {
    for (int width : {1, 4, 5, 8, 11, 16, 17}) {
        std::vector<uint32_t> pixels;
        for (int i = 0; i < 2 * width; ++i)
            pixels.push_back(0x0F1E2Du * uint32_t(i + 1) & 0xFFFFFF);
        const QImage image = decode(bmp(32, width, pixels));
        ASSERT_FALSE(image.isNull()) << width;
        EXPECT_EQ(pixelsOf(image), pixels) << "width " << width;
        int translucent = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                translucent += qAlpha(image.pixel(x, y)) != 255;
        EXPECT_EQ(translucent, 0) << "width " << width;
    }
}

TEST(Picture, ReadsOtherFormatsThroughQt) {
    QImage source(2, 2, QImage::Format_RGB32);
    source.setPixel(0, 0, 0xFF112233);
    source.setPixel(1, 0, 0xFF445566);
    source.setPixel(0, 1, 0xFF778899);
    source.setPixel(1, 1, 0xFFAABBCC);
    for (const char* format : {"PNG", "BMP"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Qt writes BMP files at 24 bits; an 8-bit palette image takes Qt's own path.
        const QImage written =
            std::string(format) == "BMP" ? source.convertToFormat(QImage::Format_Indexed8) : source;
        ASSERT_TRUE(written.save(&buffer, format));
        const QImage image = platform::qt::decodePicture(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        ASSERT_FALSE(image.isNull()) << format;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(pixelsOf(image), pixelsOf(written.convertToFormat(QImage::Format_RGB32)))
            << format;
    }
}

TEST(Picture, GivesNothingForWhatIsNoPicture) {
    // What a failed grab returns (one byte), text, BMP headers of no size.
    std::vector<uint8_t> zeroHeight = bmp(24, 3, kScene);
    put32(zeroHeight, 22, 0);
    std::vector<uint8_t> zeroWidth = bmp(32, 3, kScene);
    put32(zeroWidth, 18, 0);
    const std::vector<uint8_t> oneByte{0};
    const std::vector<uint8_t> text{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    for (const auto& bytes : {zeroHeight, zeroWidth, oneByte, text})
        EXPECT_TRUE(decode(bytes).isNull()) << bytes.size();
    EXPECT_TRUE(platform::qt::decodePicture(nullptr, 0).isNull());
}

// The broken-file table and the crash corpus. A BMP file that the layout parser refuses is
// no picture (Qt's own reader never sees it); the sound layouts that are wrong only in their
// pixels go to Qt's reader at the palette depths and with colour masks, and it draws them.
const std::set<std::string> kQtDraws = {"colour index beyond the table",
                                        "4-bit index beyond the table", "a zero colour mask",
                                        "a colour mask with gaps", "a 16-bit mask beyond 16 bits"};

TEST(Picture, BrokenBmpFilesAreNoPicture) {
    for (const fixture::Broken& b : fixture::brokenBmps()) {
        SCOPED_TRACE(b.name);
        const bool expected = kQtDraws.count(b.name) == 1;
        ASSERT_TRUE(!expected || b.parser == bmpformat::Refusal::None);
        EXPECT_EQ(!decode(b.make()).isNull(), expected);
    }
}

TEST(Picture, CrashCorpus) {
    const std::vector<fixture::CorpusFile> corpus = fixture::crashCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const fixture::CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        const bool expected = file.valid() || file.name == "index-beyond-table.bmp";
        EXPECT_EQ(!decode(file.bytes).isNull(), expected);
    }
}

// A grab at a palette depth or with colour masks is a sound BMP that Qt's reader draws.
TEST(Picture, SoundBmpFilesOfEveryVariantArePictures) {
    using fixture::kBiBitfields;
    using fixture::kBiRgb;
    const fixture::BmpLayout layouts[] = {
        {13, 5, 1, kBiRgb, 40, 0, {}},   {13, 5, 4, kBiRgb, 40, 0, {}},
        {13, 5, 8, kBiRgb, 40, 0, {}},   {13, 5, 16, kBiBitfields, 40, 0, {0xF800, 0x07E0, 0x001F}},
        {13, 5, 24, kBiRgb, 108, 0, {}}, {13, 5, 32, kBiRgb, 124, 0, {}},
    };
    for (const fixture::BmpLayout& layout : layouts) {
        SCOPED_TRACE(layout.bitCount);
        const fixture::BmpFixture f = fixture::makeBmp(layout);
        const QImage image = decode(f.file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(13, 5));
        if (layout.bitCount == 16)
            continue; // Qt widens 5- and 6-bit channels its own way
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                const fixture::Rgb& c = f.expected[size_t(y * 13 + x)];
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF,
                          uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b)
                    << x << "," << y;
            }
    }
}

} // namespace
