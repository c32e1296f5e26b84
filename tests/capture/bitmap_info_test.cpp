// The bitmap info block: its exact bytes, its accessors and the three default colour tables.
#include "capture/bitmap_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Checks a block held in memory as a 40-byte info header, then a colour table at 1, 4 and 8 bits,
// then zeroed pixel rows. buildInfoBlock makes the block, and the accessors work out depth,
// offsets and sizes from the block alone. Expected values are written out as numbers, except that
// the header and table inside a block are compared with serializeInfoHeader and
// defaultColourTable, which have tests of their own here. No state passes from one test to
// another.
struct Rgb {
    int r, g, b;
};

// Entry `index` of a colour table as red, green, blue; the reserved byte must be 0.
Rgb entryOf(std::span<const uint8_t> table, size_t index) {
    EXPECT_EQ(table[4 * index + 3], 0) << "reserved byte of entry " << index;
    // Entries are stored as blue, green, red, reserved, so red is read from the third byte and
    // blue from the first.
    return {table[4 * index + 2], table[4 * index + 1], table[4 * index]};
}

void expectEntry(std::span<const uint8_t> table, size_t index, Rgb want) {
    const Rgb got = entryOf(table, index);
    EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
        << "entry " << index << " is (" << got.r << ", " << got.g << ", " << got.b << "), want ("
        << want.r << ", " << want.g << ", " << want.b << ")";
}

TEST(RowStride, RoundsRowBitsUpToWholeFourByteWords) {
    // The argument is a count of bits, not pixels. 33 bits need a second 32-bit word and give 8
    // bytes; 8 * 1023 bits are 1023 bytes and round up to 1024.
    const struct {
        int32_t bits, bytes;
    } cases[] = {{0, 0},  {1, 4},   {24, 4},       {32, 4},
                 {33, 8}, {72, 12}, {61440, 7680}, {8 * 1023, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(rowStride(c.bits), c.bytes) << c.bits << " bits";
}

TEST(SerializeInfoHeader, WritesTheElevenFieldsLittleEndianInFileOrder) {
    // Only three fields are set, yet the expected bytes also hold 0x28 (the header size of 40) and
    // a plane count of 1, so these must come from the defaults of InfoHeader. 800 is 0x0320 and is
    // stored as 20 03.
    bmpformat::InfoHeader h;
    h.biWidth = 800;
    h.biHeight = 600;
    h.biBitCount = 24;
    std::vector<uint8_t> want = {0x28, 0,    0, 0, 0x20, 0x03, 0,    0,
                                 0x58, 0x02, 0, 0, 0x01, 0,    0x18, 0};
    want.resize(40, 0);
    const auto got = bmpformat::serializeInfoHeader(h);
    EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want);

    // Every field at its own offset and width: distinct values show a swapped or
    // mis-sized field.
    bmpformat::InfoHeader all{0x11121314, -2, 0x21222324, 0x3132,     0x4142,    0x51525354,
                              0x61626364, -3, 0x71727374, 0x01020304, 0x05060708};
    // The two negative fields show that signed values are written in two's complement: -2 becomes
    // FE FF FF FF. Nine 4-byte fields and two 2-byte fields add up to the 40 bytes.
    const std::vector<uint8_t> wantAll = {
        0x14, 0x13, 0x12, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 0x24, 0x23, 0x22, 0x21, 0x32, 0x31,
        0x42, 0x41, 0x54, 0x53, 0x52, 0x51, 0x64, 0x63, 0x62, 0x61, 0xFD, 0xFF, 0xFF, 0xFF,
        0x74, 0x73, 0x72, 0x71, 0x04, 0x03, 0x02, 0x01, 0x08, 0x07, 0x06, 0x05};
    const auto gotAll = bmpformat::serializeInfoHeader(all);
    EXPECT_EQ(std::vector<uint8_t>(gotAll.begin(), gotAll.end()), wantAll);
}

// The expected answers for one block. Offsets count from the start of the block, which has no file
// header in front, and tableOffset is 0 when the depth has no table.
struct BlockCase {
    int32_t width, height, bitCount;
    size_t size;
    int32_t entries, tableBytes, tableOffset, pixelOffset, stride, pixelBytes;
};

TEST(BuildInfoBlock, LaysOutHeaderTableAndZeroRows) {
    // In the second case 33 one-bit pixels need 8 bytes a row, so two rows take 16 and the block
    // is 40 + 8 + 16 = 64 bytes. The second entry of the table then ends at 48, where the pixels
    // begin.
    const BlockCase cases[] = {
        {1, 1, 1, 52, 2, 8, 40, 48, 4, 4},
        {33, 2, 1, 40 + 8 + 16, 2, 8, 40, 48, 8, 16},
        {9, 2, 4, 40 + 64 + 16, 16, 64, 40, 104, 8, 16},
        {1, 1, 8, 1068, 256, 1024, 40, 1064, 4, 4},
        {5, 3, 16, 40 + 36, 0, 0, 0, 40, 12, 36},
        {3, 2, 24, 64, 0, 0, 0, 40, 12, 24},
        {1920, 1080, 32, 8294440, 0, 0, 0, 40, 7680, 8294400},
        // No pixel rows at all: the header (and the table of a palette depth) only.
        {0, 0, 32, 40, 0, 0, 0, 40, 0, 0},
        {0, 7, 8, 40 + 1024, 256, 1024, 40, 1064, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.bitCount);
        // The block starts with three stray bytes, so the size check below also shows that old
        // contents are replaced and not appended to.
        BitmapInfoBlock block = {9, 9, 9};
        ASSERT_TRUE(buildInfoBlock(c.width, c.height, c.bitCount, block));
        // The comparisons below step through the block with iterators, so a wrong size has to end
        // the test here before they run past its end.
        ASSERT_EQ(block.size(), c.size);

        bmpformat::InfoHeader h;
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biBitCount = static_cast<uint16_t>(c.bitCount);
        const auto header = bmpformat::serializeInfoHeader(h);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), block.begin()));

        const auto table = defaultColourTable(c.bitCount);
        ASSERT_EQ(table.size(), size_t(c.tableBytes));
        // For 16, 24 and 32 bits the table is empty and this comparison holds trivially; the size
        // check before it is what proves there is no table.
        EXPECT_TRUE(std::equal(table.begin(), table.end(), block.begin() + 40));
        EXPECT_TRUE(std::all_of(block.begin() + c.pixelOffset, block.end(),
                                [](uint8_t v) { return v == 0; }));

        EXPECT_EQ(infoBitCount(block), c.bitCount);
        EXPECT_EQ(colourEntryCount(block), c.entries);
        EXPECT_EQ(colourTableBytes(block), c.tableBytes);
        EXPECT_EQ(colourTableOffset(block), c.tableOffset);
        EXPECT_EQ(pixelOffset(block), c.pixelOffset);
        EXPECT_EQ(pixelStride(block), c.stride);
        EXPECT_EQ(pixelHeight(block), c.height);
        EXPECT_EQ(pixelWidth(block), c.width);
        EXPECT_EQ(pixelBytes(block), c.pixelBytes);
        // The rows must reach exactly to the end of the block, with nothing after them.
        EXPECT_EQ(size_t(pixelOffset(block)) + size_t(pixelBytes(block)), block.size());
    }
}

TEST(BuildInfoBlock, OneBitBlockHoldsBlackThenWhite) {
    BitmapInfoBlock block;
    ASSERT_TRUE(buildInfoBlock(1, 1, 1, block));
    // Index 0 is black and index 1 white, so the zeroed pixel rows of a new 1-bit block show as
    // black.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 40, block.begin() + 48),
              (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
}

// A false result means the depth is not supported. It differs from a size that is too large, which
// returns true and empties the block.
TEST(BuildInfoBlock, UnsupportedDepthLeavesTheBlockUntouched) {
    for (int32_t bits : {0, 2, 3, 15, 48, 64, -8}) {
        BitmapInfoBlock block = {1, 2, 3, 4, 5};
        EXPECT_FALSE(buildInfoBlock(4, 4, bits, block)) << bits;
        EXPECT_EQ(block, (BitmapInfoBlock{1, 2, 3, 4, 5})) << bits;
    }
}

TEST(BuildInfoBlock, SizeBeyondThirtyTwoBitsGivesNoBlock) {
    // In the third case the rows would take only 280,000,000 bytes, but 70,000,000 * 32 =
    // 2,240,000,000 bits exceed the largest int32_t, 2,147,483,647. The limit therefore applies to
    // the bits of a row as well as to the total size.
    const struct {
        int32_t width, height, bitCount;
    } cases[] = {
        {70000, 70000, 32},  // 19.6e9 bytes of rows
        {46341, 46341, 8},   // just over 2^31 with the table
        {70000000, 1, 32},   // the row's bit count alone overflows 32 bits
        {1, 2147483647, 24}, // stride 4 times the largest height
        {-70000000, 1, 32},  // the same overflow through a negative width
    };
    for (const auto& c : cases) {
        BitmapInfoBlock block = {1, 2, 3};
        // The return value alone does not tell a caller that a block exists; after true it still
        // has to check for an empty one.
        EXPECT_TRUE(buildInfoBlock(c.width, c.height, c.bitCount, block));
        EXPECT_TRUE(block.empty()) << c.width << " x " << c.height << " x " << c.bitCount;
    }
}

TEST(BlockAccessors, AnswerZeroForNoBlock) {
    // The second block is one byte short of a header and filled with 0xFF. An accessor that read
    // its fields without checking the size first would find a depth of 65535 here instead of
    // answering 0.
    for (const BitmapInfoBlock& block : {BitmapInfoBlock{}, BitmapInfoBlock(39, 0xFF)}) {
        EXPECT_EQ(infoBitCount(block), 0);
        EXPECT_EQ(colourEntryCount(block), 0);
        EXPECT_EQ(colourTableBytes(block), 0);
        EXPECT_EQ(colourTableOffset(block), 0);
        EXPECT_EQ(pixelOffset(block), 0);
        EXPECT_EQ(pixelStride(block), 0);
        EXPECT_EQ(pixelHeight(block), 0);
        EXPECT_EQ(pixelWidth(block), 0);
        EXPECT_EQ(pixelBytes(block), 0);
    }
}

// What a screen copy may write into: the whole rows of a real block, nothing of a block whose
// header promises more rows than it holds or a depth the program does not make.
TEST(WritablePixelArea, OnlyForABlockThatHoldsItsRows) {
    BitmapInfoBlock block;
    // A row of 5 pixels is 15 bytes, padded to 16, so three rows take 48 bytes and the whole block
    // is 88.
    ASSERT_TRUE(buildInfoBlock(5, 3, 24, block));
    const std::optional<PixelArea> area = writablePixelArea(block);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->width, 5);
    EXPECT_EQ(area->height, 3);
    EXPECT_EQ(area->stride, 16);
    EXPECT_EQ(area->offset, 40);

    struct Case {
        const char* name;
        void (*spoil)(BitmapInfoBlock& block);
    };
    // The offsets 4, 8 and 14 are those of width, height and bit count within the info header.
    // Each change spoils one thing: losing a single byte leaves 87 of the 88 bytes, and cutting to
    // the header leaves no rows at all.
    const Case cases[] = {
        {"one byte short", [](BitmapInfoBlock& b) { b.pop_back(); }},
        {"no width", [](BitmapInfoBlock& b) { bmpformat::putLE32(&b[4], 0); }},
        {"negative height", [](BitmapInfoBlock& b) { bmpformat::putLE32(&b[8], uint32_t(-3)); }},
        {"12 bits per pixel", [](BitmapInfoBlock& b) { bmpformat::putLE16(&b[14], 12); }},
        {"header only", [](BitmapInfoBlock& b) { b.resize(kInfoHeaderBytes); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh copy, so a refusal can be put down to that one change.
        BitmapInfoBlock spoilt = block;
        c.spoil(spoilt);
        EXPECT_FALSE(writablePixelArea(spoilt).has_value());
    }
}

TEST(DefaultColourTable, OneBitIsBlackAndWhite) {
    const auto t = defaultColourTable(1);
    ASSERT_EQ(t.size(), 8u);
    expectEntry(t, 0, {0, 0, 0});
    expectEntry(t, 1, {255, 255, 255});
}

TEST(DefaultColourTable, FourBitsAreTheSixteenVgaColours) {
    // Index 7 is the darker grey and index 8 the lighter one. The 8-bit table has 192 at index 7
    // instead, and keeps 128 among its last ten entries.
    const Rgb vga[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                         {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                         {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                         {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    const auto t = defaultColourTable(4);
    ASSERT_EQ(t.size(), 64u);
    for (size_t i = 0; i < 16; ++i)
        expectEntry(t, i, vga[i]);
}

TEST(DefaultColourTable, EightBitsAreTheStaticColoursAroundTheColourCube) {
    const auto t = defaultColourTable(8);
    ASSERT_EQ(t.size(), 1024u);
    const Rgb low[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                         {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                         {192, 220, 192}, {166, 202, 240}};
    const Rgb high[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                          {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                          {0, 255, 255},   {255, 255, 255}};
    // The static colours occupy both ends of the table, 0 to 9 and 246 to 255, which leaves 236
    // entries for the cube.
    for (size_t i = 0; i < 10; ++i) {
        expectEntry(t, i, low[i]);
        expectEntry(t, 246 + i, high[i]);
    }
    // The cube is indexed by the table index itself, not by its distance from 10, so its first and
    // last ten cells are hidden under the static colours. Index 10 gives red 10 % 8 = 2, or 64,
    // and green 10 / 8 = 1, or 32; index 245 gives levels 5, 6 and 3, or 160, 192 and 192.
    expectEntry(t, 10, {64, 32, 0});
    expectEntry(t, 11, {96, 32, 0});
    expectEntry(t, 64, {0, 0, 64});
    expectEntry(t, 245, {160, 192, 192});
    // The cube between them: red fastest, 8 x 8 x 4 levels.
    for (size_t k = 10; k <= 245; ++k)
        expectEntry(t, k, {int(k % 8) * 32, int((k / 8) % 8) * 32, int(k / 64) * 64});
}

TEST(DefaultColourTable, DepthsWithoutATableHaveNone) {
    // Supported depths without a palette and unsupported depths both give an empty table, so an
    // empty result does not show that a depth is invalid.
    for (int32_t bits : {0, 2, 15, 16, 24, 32})
        EXPECT_TRUE(defaultColourTable(bits).empty()) << bits;
}

} // namespace
