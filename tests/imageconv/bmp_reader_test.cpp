// The converter's BMP reader on fixtures made here: every accepted variant must come out
// pixel for pixel, and every malformed file must be refused without reading outside it.
#include "bmp_fixture.h"
#include "broken_bmps.h"

#include "imageconv/bmp_reader.h"

#include <gtest/gtest.h>

using fixture::BmpLayout;
using fixture::kBiBitfields;
using fixture::kBiRgb;
using fixture::Rgb;

namespace {

struct Variant {
    const char* name;
    BmpLayout layout;
};

// Each variant is also run with its rows stored top-down.
const Variant kAccepted[] = {
    {"1 bit, full table", {13, 5, 1, kBiRgb, 40, 0, {}}},
    {"1 bit, one-entry table", {13, 5, 1, kBiRgb, 40, 1, {}}},
    {"1 bit, width 1", {1, 4, 1, kBiRgb, 40, 0, {}}},
    {"1 bit, width 32", {32, 3, 1, kBiRgb, 40, 0, {}}},
    {"4 bit, full table", {13, 5, 4, kBiRgb, 40, 0, {}}},
    {"4 bit, three-entry table", {13, 5, 4, kBiRgb, 40, 3, {}}},
    {"4 bit, width 8", {8, 2, 4, kBiRgb, 40, 0, {}}},
    {"8 bit, full table", {13, 5, 8, kBiRgb, 40, 0, {}}},
    {"8 bit, seven-entry table", {13, 5, 8, kBiRgb, 40, 7, {}}},
    {"8 bit, V5 header", {7, 3, 8, kBiRgb, 124, 0, {}}},
    {"16 bit, 5-5-5", {13, 5, 16, kBiRgb, 40, 0, {}}},
    {"16 bit, 5-6-5 masks", {13, 5, 16, kBiBitfields, 40, 0, {0xF800, 0x07E0, 0x001F}}},
    {"16 bit, 4-4-4 masks in a V3 header",
     {9, 4, 16, kBiBitfields, 56, 0, {0x0F00, 0x00F0, 0x000F}}},
    {"24 bit", {13, 5, 24, kBiRgb, 40, 0, {}}},
    {"24 bit, width 4 (no padding)", {4, 3, 24, kBiRgb, 40, 0, {}}},
    {"24 bit, V4 header", {5, 3, 24, kBiRgb, 108, 0, {}}},
    {"32 bit", {13, 5, 32, kBiRgb, 40, 0, {}}},
    {"32 bit, masks red low", {13, 5, 32, kBiBitfields, 40, 0, {0x0000FF, 0x00FF00, 0xFF0000}}},
    {"32 bit, 10-10-10 masks", {6, 4, 32, kBiBitfields, 40, 0, {0x3FF00000, 0x000FFC00, 0x3FF}}},
    {"32 bit, masks in a V5 header", {6, 4, 32, kBiBitfields, 124, 0, {0xFF0000, 0xFF00, 0xFF}}},
};

void expectDecodes(const fixture::BmpFixture& f) {
    imageconv::BgrImage image;
    const char* why = nullptr;
    ASSERT_TRUE(imageconv::decodeBmp(f.file, image, why)) << why;
    ASSERT_EQ(image.width, f.width);
    ASSERT_EQ(image.height, f.height);
    ASSERT_EQ(image.rows.size(), size_t(f.height));
    for (int32_t y = 0; y < f.height; ++y) {
        for (int32_t x = 0; x < f.width; ++x) {
            const uint8_t* p = image.rows[size_t(y)] + 3 * x;
            const Rgb got{p[2], p[1], p[0]};
            const Rgb& want = f.expected[size_t(y) * size_t(f.width) + size_t(x)];
            ASSERT_EQ(got, want) << "pixel " << x << "," << y << ": got " << int(got.r) << ","
                                 << int(got.g) << "," << int(got.b) << " want " << int(want.r)
                                 << "," << int(want.g) << "," << int(want.b);
        }
    }
}

TEST(BmpReader, DecodesEveryDepthOrientationAndTableVariant) {
    for (const Variant& v : kAccepted) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(v.name) + (topDown ? ", top-down" : ", bottom-up"));
            BmpLayout layout = v.layout;
            if (topDown)
                layout.height = -layout.height;
            expectDecodes(fixture::makeBmp(layout));
        }
    }
}

// Some writers leave out the padding after the last row; the pixels are all there.
TEST(BmpReader, AcceptsALastRowWithoutItsPadding) {
    fixture::BmpFixture f = fixture::makeBmp({13, 5, 24, kBiRgb, 40, 0, {}}); // 1 padding byte
    f.file.pop_back();
    expectDecodes(f);
    f.file.pop_back(); // now a pixel byte is missing
    imageconv::BgrImage image;
    const char* why = nullptr;
    EXPECT_FALSE(imageconv::decodeBmp(f.file, image, why));
}

// 5-bit channel values must spread over the whole 0...255 range: 31 is white, not 248.
TEST(BmpReader, WidensFiveBitChannelsToFullRange) {
    BmpLayout layout{2, 1, 16, kBiRgb, 40, 0, {}};
    fixture::BmpFixture f = fixture::makeBmp(layout);
    fixture::putLE16(f.file, f.pixelOffset, 0x7FFF);     // white
    fixture::putLE16(f.file, f.pixelOffset + 2, 0x0421); // 1,1,1
    imageconv::BgrImage image;
    const char* why = nullptr;
    ASSERT_TRUE(imageconv::decodeBmp(f.file, image, why)) << why;
    const uint8_t* p = image.rows[0];
    EXPECT_EQ((std::vector<uint8_t>{p, p + 6}), (std::vector<uint8_t>{255, 255, 255, 8, 8, 8}));
}

// The converter takes every layout the parser takes: it refuses a broken file for the
// parser's reason, and the files whose layout is sound for their pixels.
TEST(BmpReader, RefusesMalformedFiles) {
    for (const fixture::Broken& b : fixture::brokenBmps()) {
        SCOPED_TRACE(b.name);
        imageconv::BgrImage image;
        const char* why = nullptr;
        EXPECT_FALSE(imageconv::decodeBmp(b.make(), image, why));
        ASSERT_NE(why, nullptr);
        if (b.parser != bmpformat::Refusal::None) {
            EXPECT_STREQ(why, bmpformat::refusalText(b.parser));
        }
        EXPECT_TRUE(image.rows.empty());
        EXPECT_TRUE(image.storage.empty());
    }
}

// Files that once crashed or misled the reader (and hand-made malformed ones). Every one must
// be refused; a file named "ok-*" is a valid picture that must decode.
TEST(BmpReader, CrashCorpusStaysHandled) {
    const std::vector<fixture::CorpusFile> corpus = fixture::crashCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const fixture::CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        imageconv::BgrImage image;
        const char* why = nullptr;
        EXPECT_EQ(imageconv::decodeBmp(file.bytes, image, why), file.valid()) << (why ? why : "");
    }
}

} // namespace
