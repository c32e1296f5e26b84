// The BMP layout parser: each broken file refused for its own reason, each sound layout
// placed exactly (offsets, strides, tables, masks), and the crash corpus.
#include "bmp_fixture.h"
#include "broken_bmps.h"

#include "bmpformat/bmp_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using bmpformat::Refusal;
using fixture::BmpLayout;
using fixture::kBiBitfields;
using fixture::kBiRgb;

namespace {

// Builds BMP files in memory, hands them to parseBmp and checks the result, which is either a
// refusal or a layout. Broken files and corpus files are paired with the refusal they must
// produce, while sound files are made by makeBmp from a BmpLayout and compared with offsets worked
// out by hand. The tests keep no state between them, so they can run in any order.
TEST(BmpLayoutParser, RefusesEachBrokenFileForItsReason) {
    for (const fixture::Broken& b : fixture::brokenBmps()) {
        SCOPED_TRACE(b.name);
        const std::vector<uint8_t> file = b.make();
        const bmpformat::BmpParse parsed = bmpformat::parseBmp(file);
        EXPECT_EQ(int(parsed.refusal), int(b.parser)) << parsed.why();
        // An entry may name None as its parser result. Its file must then be accepted although it
        // is listed among the broken ones, and ok() must agree with the refusal field either way.
        EXPECT_EQ(parsed.ok(), b.parser == Refusal::None);
        if (!parsed.ok()) {
            EXPECT_GT(std::string(parsed.why()).size(), 0u);
            EXPECT_EQ(parsed.layout.pixelOffset, 0u) << "no half-filled layout";
        }
    }
}

// Every reason has a text of its own: a refusal reported to a developer names one cause.
TEST(BmpLayoutParser, EachRefusalHasItsOwnText) {
    std::map<std::string, int> seen;
    // The loop steps through the reasons as integers, so it relies on them being contiguous from
    // TooShort to RowsPastEnd; one declared after RowsPastEnd would not be visited. emplace
    // reports false when the text is already a key, and r then names the reason that repeats it.
    for (int r = int(Refusal::TooShort); r <= int(Refusal::RowsPastEnd); ++r)
        EXPECT_TRUE(seen.emplace(bmpformat::refusalText(Refusal(r)), r).second) << r;
    EXPECT_STREQ(bmpformat::refusalText(Refusal::None), "");
}

// One expected placement. Offsets count from the start of the file, so they include the 14-byte
// file header. The stride is the distance between rows, and rowBytes is the part of it that pixels
// occupy.
struct Placed {
    const char* name;
    BmpLayout layout;
    uint64_t tableOffset;
    uint32_t tableEntries;
    uint64_t pixelOffset;
    uint64_t stride;
    uint64_t rowBytes;
    std::array<uint32_t, 3> masks;
};

TEST(BmpLayoutParser, PlacesTablesMasksAndRows) {
    // At 4 bits, 13 pixels need 52 bits, so 7 bytes padded to a stride of 8; three table entries
    // take 12 bytes after offset 54, and pixels begin at 66. Masks that follow a 40-byte header
    // also take 12 bytes, but a 56-byte header contains them, so pixels begin at 14 + 56 = 70.
    const Placed cases[] = {
        {"1 bit, full table", {13, 5, 1, kBiRgb, 40, 0, {}}, 54, 2, 62, 4, 2, {}},
        {"4 bit, three entries", {13, 5, 4, kBiRgb, 40, 3, {}}, 54, 3, 66, 8, 7, {}},
        {"8 bit, V5 header", {7, 3, 8, kBiRgb, 124, 0, {}}, 138, 256, 138 + 1024, 8, 7, {}},
        {"16 bit, 5-5-5", {13, 5, 16, kBiRgb, 40, 0, {}}, 0, 0, 54, 28, 26, {0x7C00, 0x3E0, 0x1F}},
        {"16 bit, masks after a 40-byte header",
         {13, 5, 16, kBiBitfields, 40, 0, {0xF800, 0x07E0, 0x001F}},
         0,
         0,
         66,
         28,
         26,
         {0xF800, 0x07E0, 0x001F}},
        {"16 bit, masks inside a V3 header",
         {9, 4, 16, kBiBitfields, 56, 0, {0x0F00, 0x00F0, 0x000F}},
         0,
         0,
         70,
         20,
         18,
         {0x0F00, 0x00F0, 0x000F}},
        {"24 bit", {13, 5, 24, kBiRgb, 40, 0, {}}, 0, 0, 54, 40, 39, {}},
        {"32 bit", {13, 5, 32, kBiRgb, 40, 0, {}}, 0, 0, 54, 52, 52, {0xFF0000, 0xFF00, 0xFF}},
    };
    for (const Placed& c : cases) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ""));
            // Only the copy gets a negative height. The case keeps the positive one, which is what
            // the parser must report in both directions, with the sign moved into topDown.
            BmpLayout layout = c.layout;
            if (topDown)
                layout.height = -layout.height;
            const fixture::BmpFixture f = fixture::makeBmp(layout);
            const bmpformat::BmpParse parsed = bmpformat::parseBmp(f.file);
            ASSERT_TRUE(parsed.ok()) << parsed.why();
            const bmpformat::BmpLayout& l = parsed.layout;
            EXPECT_EQ(l.width, uint32_t(c.layout.width));
            EXPECT_EQ(l.height, uint32_t(c.layout.height));
            EXPECT_EQ(l.topDown, topDown);
            EXPECT_EQ(l.bitCount, c.layout.bitCount);
            EXPECT_EQ(l.infoBytes, c.layout.infoBytes);
            EXPECT_EQ(l.tableOffset, c.tableOffset);
            EXPECT_EQ(l.tableEntries, c.tableEntries);
            EXPECT_EQ(l.pixelOffset, c.pixelOffset);
            // The offset is compared twice: with the number in the table and with the one the
            // fixture used when writing the file.
            EXPECT_EQ(l.pixelOffset, f.pixelOffset);
            EXPECT_EQ(l.stride, c.stride);
            EXPECT_EQ(l.rowBytes, c.rowBytes);
            // At the other depths the masks are not compared, so the empty ones in the table claim
            // nothing about them.
            if (c.layout.bitCount == 16 || c.layout.bitCount == 32) {
                EXPECT_EQ(l.masks, c.masks);
            }
            EXPECT_TRUE(l.lastRowPadded);
            // The top row is the last stored one unless the rows run top-down.
            const uint8_t* top = bmpformat::rowAt(f.file, l, 0);
            // For the 1-bit case, with 5 rows of 4 bytes from offset 62, the top row is at 62 + 4
            // * 4 = 78 when stored bottom-up and at 62 when stored top-down.
            EXPECT_EQ(uint64_t(top - f.file.data()),
                      l.pixelOffset + (topDown ? 0 : l.stride * (l.height - 1)));
        }
    }
}

// Some writers leave out the padding after the last row: the layout says so, and a byte
// fewer is a pixel missing.
TEST(BmpLayoutParser, TellsWhetherTheLastRowHasItsPadding) {
    // A row is 13 * 3 = 39 bytes plus 1 of padding, so the first pop_back removes only padding and
    // the second takes a byte of the last pixel.
    fixture::BmpFixture f = fixture::makeBmp({13, 5, 24, kBiRgb, 40, 0, {}}); // 1 padding byte
    EXPECT_TRUE(bmpformat::parseBmp(f.file).layout.lastRowPadded);
    f.file.pop_back();
    const bmpformat::BmpParse cut = bmpformat::parseBmp(f.file);
    ASSERT_TRUE(cut.ok()) << cut.why();
    EXPECT_FALSE(cut.layout.lastRowPadded);
    f.file.pop_back();
    EXPECT_EQ(int(bmpformat::parseBmp(f.file).refusal), int(Refusal::RowsPastEnd));
}

TEST(BmpLayoutParser, CrashCorpus) {
    // What each file of the corpus is, as far as its layout goes. A file that is wrong only
    // in its pixels parses: refusing it is its reader's business.
    const std::map<std::string, Refusal> expected = {
        {"colour-count-too-large.bmp", Refusal::TooManyColours},
        {"dimensions-overflow.bmp", Refusal::RowsPastEnd},
        {"header-size-lies.bmp", Refusal::UnknownInfoHeader},
        {"height-int32-min.bmp", Refusal::HeightOutOfRange},
        {"index-beyond-table.bmp", Refusal::None},
        {"negative-width.bmp", Refusal::WidthNotPositive},
        {"offset-past-end.bmp", Refusal::PixelOffsetPastEnd},
        {"rle8-compressed.bmp", Refusal::UnsupportedEncoding},
        {"rows-truncated.bmp", Refusal::RowsPastEnd},
    };
    const std::vector<fixture::CorpusFile> corpus = fixture::crashCorpus();
    // Without this check an empty corpus would let the loop below pass without testing anything.
    ASSERT_FALSE(corpus.empty());
    for (const fixture::CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        const bmpformat::BmpParse parsed = bmpformat::parseBmp(file.bytes);
        if (file.valid()) {
            EXPECT_TRUE(parsed.ok()) << parsed.why();
            continue;
        }
        const auto it = expected.find(file.name);
        // This has to be an ASSERT: the next line dereferences the iterator, which must not be
        // end().
        ASSERT_NE(it, expected.end()) << "a new corpus file: say here what its layout is";
        EXPECT_EQ(int(parsed.refusal), int(it->second)) << parsed.why();
    }
}

} // namespace
