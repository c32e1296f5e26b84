// The fake canvas's BMP loader on the broken-file table, the crash corpus and the sound
// variants: it refuses what the layout parser refuses, keeps its own rule (BI_RGB only,
// whole rows) and draws an index past the colour table black.
#include "bmp_fixture.h"
#include "broken_bmps.h"

#include "platform/canvas.h"
#include "platform/fake/fake_window.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using fixture::BmpLayout;
using fixture::kBiRgb;

namespace {

// The cases the fake takes although they are wrong: a colour index past the table is drawn
// black; the masks are no concern of a reader that takes BI_RGB only.
const std::set<std::string> kFakeDraws = {"colour index beyond the table",
                                          "4-bit index beyond the table"};

bool loads(const std::vector<uint8_t>& bytes) {
    platform::Picture* picture = platform::loadPicture(bytes.data(), bytes.size());
    platform::unloadPicture(picture);
    return picture != nullptr;
}

TEST(FakeCanvasBmp, BrokenFilesAreNoPicture) {
    for (const fixture::Broken& b : fixture::brokenBmps()) {
        SCOPED_TRACE(b.name);
        const std::vector<uint8_t> bytes = b.make();
        const bool expected = kFakeDraws.count(b.name) == 1;
        ASSERT_TRUE(!expected || b.parser == bmpformat::Refusal::None);
        EXPECT_EQ(fake::decodeBmp(bytes).has_value(), expected);
        EXPECT_EQ(loads(bytes), expected);
    }
}

TEST(FakeCanvasBmp, CrashCorpus) {
    const std::vector<fixture::CorpusFile> corpus = fixture::crashCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const fixture::CorpusFile& file : corpus) {
        SCOPED_TRACE(file.name);
        const std::optional<fake::Image> image = fake::decodeBmp(file.bytes);
        if (file.name == "index-beyond-table.bmp") {
            ASSERT_TRUE(image); // 3 x 1 at 8 bits, two colours, indices 0, 1, 2
            EXPECT_EQ(image->at(2, 0), 0u) << "past the table: black";
            continue;
        }
        EXPECT_EQ(image.has_value(), file.valid());
    }
}

// What a grab can be (BI_RGB at every depth but 16, whose 5-bit widening the fixture rounds
// otherwise), both row orders: pixel for pixel.
TEST(FakeCanvasBmp, DecodesSoundFilesPixelForPixel) {
    const BmpLayout layouts[] = {
        {13, 5, 1, kBiRgb, 40, 0, {}},  {13, 5, 4, kBiRgb, 40, 3, {}},
        {13, 5, 8, kBiRgb, 40, 0, {}},  {7, 3, 8, kBiRgb, 124, 7, {}},
        {13, 5, 24, kBiRgb, 40, 0, {}}, {13, 5, 32, kBiRgb, 40, 0, {}},
    };
    for (const BmpLayout& base : layouts) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(base.bitCount) + " bits" + (topDown ? ", top-down" : ""));
            BmpLayout layout = base;
            if (topDown)
                layout.height = -layout.height;
            const fixture::BmpFixture f = fixture::makeBmp(layout);
            const std::optional<fake::Image> image = fake::decodeBmp(f.file);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->width, f.width);
            ASSERT_EQ(image->height, f.height);
            for (int32_t y = 0; y < f.height; ++y)
                for (int32_t x = 0; x < f.width; ++x) {
                    const fixture::Rgb& c = f.expected[size_t(y * f.width + x)];
                    ASSERT_EQ(image->at(x, y), uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b)
                        << x << "," << y;
                }
        }
    }
}

} // namespace
