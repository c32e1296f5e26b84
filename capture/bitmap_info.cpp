// Building and reading bitmap info blocks, and the three default colour tables.
#include "capture/bitmap_info.h"

#include <algorithm>
#include <limits>

// Builds bitmap info blocks and reads them back. The building side takes its sizes from
// entriesForDepth and bytesAfterHeader, which infoBlockBytes and buildInfoBlock share so that
// their lengths agree, and copies in default colour tables computed at compile time. The reading
// side keeps no state: each accessor decodes the header again and several rest on others, as
// pixelOffset does on colourTableBytes and that on infoBitCount. writablePixelArea joins them into
// one checked answer for code about to write rows.
int32_t rowStride(int32_t bits) {
    // Arithmetic shift on a signed value: the result of the original layout rule, computed
    // in 64 bits so that the + 31 cannot overflow.
    return static_cast<int32_t>(((int64_t(bits) + 31) >> 5) << 2);
}

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The stored order is blue, green, red, 0, the reverse of the order in Rgb; i counts entries, not
// bytes.
template <size_t N> constexpr void putEntry(std::array<uint8_t, N>& t, size_t i, Rgb c) {
    t[4 * i + 0] = c.b;
    t[4 * i + 1] = c.g;
    t[4 * i + 2] = c.r;
    t[4 * i + 3] = 0;
}

constexpr std::array<uint8_t, 8> makeTable1() {
    std::array<uint8_t, 8> t{};
    putEntry(t, 0, {0, 0, 0});
    putEntry(t, 1, {255, 255, 255});
    return t;
}

// The sixteen VGA colours; entry 7 is the darker grey, entry 8 the lighter one.
constexpr Rgb kVga[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                          {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                          {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                          {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

constexpr std::array<uint8_t, 64> makeTable4() {
    std::array<uint8_t, 64> t{};
    for (size_t i = 0; i < 16; ++i)
        putEntry(t, i, kVga[i]);
    return t;
}

// The twenty static colours of the system palette: entries 0-9 and 246-255.
constexpr Rgb kStaticLow[10] = {{0, 0, 0},       {128, 0, 0},    {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},  {0, 128, 128}, {192, 192, 192},
                                {192, 220, 192}, {166, 202, 240}};
constexpr Rgb kStaticHigh[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},
                                 {0, 255, 0},     {255, 255, 0},   {0, 0, 255},     {255, 0, 255},
                                 {0, 255, 255},   {255, 255, 255}};

constexpr std::array<uint8_t, 1024> makeTable8() {
    std::array<uint8_t, 1024> t{};
    for (size_t k = 0; k < 256; ++k) {
        // The index bits are the colour: the low three give red, the next three green, the top two
        // blue. Entry 100 splits into 4, 4 and 1, which is (128, 128, 64).
        Rgb c{static_cast<uint8_t>((k % 8) * 32), static_cast<uint8_t>(((k / 8) % 8) * 32),
              static_cast<uint8_t>((k / 64) * 64)};
        if (k < 10)
            c = kStaticLow[k];
        else if (k >= 246)
            c = kStaticHigh[k - 246];
        putEntry(t, k, c);
    }
    return t;
}

// These have static storage, so the spans that defaultColourTable returns stay valid for the whole
// run.
constexpr auto kTable1 = makeTable1();
constexpr auto kTable4 = makeTable4();
constexpr auto kTable8 = makeTable8();

// Colour-table entries for a depth; -1 for a depth a block cannot have.
int32_t entriesForDepth(int32_t bitCount) {
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    case 16:
    case 24:
    case 32:
        return 0;
    default:
        return -1;
    }
}

} // namespace

bool isSupportedBitCount(int32_t bitCount) {
    // 0 entries is a valid answer, given at 16, 24 and 32 bits; only -1 means unsupported.
    return entriesForDepth(bitCount) >= 0;
}

std::span<const uint8_t> defaultColourTable(int32_t bitCount) {
    switch (bitCount) {
    case 1:
        return kTable1;
    case 4:
        return kTable4;
    case 8:
        return kTable8;
    default:
        return {};
    }
}

namespace {

// The bytes of a block after its 40-byte header (colour table and pixel rows), worked out
// in 64 bits: a block whose size or whose row arithmetic would not fit in 32 bits is no
// block at all, never a wrapped-around small one (-1 then).
int64_t bytesAfterHeader(int32_t width, int32_t height, int32_t entries, int32_t bitCount) {
    const int64_t rowBits = int64_t(width) * bitCount;
    // Rounds the bits up to whole 32-bit units, then counts bytes: 5 pixels at 24 bits are 120
    // bits, (120 + 31) >> 5 = 4 units, 16 bytes.
    const int64_t stride = ((rowBits + 31) >> 5) << 2;
    const int64_t n = int64_t(entries) * 4 + stride * int64_t(height);
    // The margin leaves room for the 40 header bytes that the callers add, so the full length
    // still fits in int32_t.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max() - 64;
    if (rowBits > std::numeric_limits<int32_t>::max() ||
        rowBits < std::numeric_limits<int32_t>::min() || n > kLimit)
        return -1;
    // A negative total, as from 10 x -10 at 32 bits (40 x -10 = -400), becomes 0, so -1 keeps its
    // one meaning of too large.
    return std::max<int64_t>(n, 0);
}

} // namespace

void writeInfoBlockHead(int32_t width, int32_t height, int32_t bitCount, std::span<uint8_t> out) {
    if (out.size() < size_t(kInfoHeaderBytes))
        return;
    bmpformat::InfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<uint16_t>(bitCount);
    bmpformat::writeInfoHeader(out, header);
    const auto table = defaultColourTable(bitCount);
    if (!table.empty() && out.size() >= kInfoHeaderBytes + table.size())
        std::copy(table.begin(), table.end(), out.begin() + kInfoHeaderBytes);
}

size_t infoBlockBytes(int32_t width, int32_t height, int32_t bitCount) {
    const int32_t entries = entriesForDepth(bitCount);
    // bytesAfterHeader does not refuse sizes of zero or below, so they are turned away here.
    if (entries < 0 || width <= 0 || height <= 0)
        return 0;
    const int64_t n = bytesAfterHeader(width, height, entries, bitCount);
    return n < 0 ? 0 : kInfoHeaderBytes + static_cast<size_t>(n);
}

bool buildInfoBlock(int32_t width, int32_t height, int32_t bitCount, BitmapInfoBlock& block) {
    const int32_t entries = entriesForDepth(bitCount);
    if (entries < 0)
        return false;
    const int64_t n = bytesAfterHeader(width, height, entries, bitCount);
    // Too large still returns true; a caller has to test the block for being empty, not just the
    // result.
    if (n < 0) {
        block.clear();
        block.shrink_to_fit();
        return true;
    }
    // Built aside and moved in last, so `block` keeps its old contents if the allocation throws.
    BitmapInfoBlock fresh(kInfoHeaderBytes + static_cast<size_t>(n), 0);
    writeInfoBlockHead(width, height, bitCount, fresh);
    block = std::move(fresh);
    return true;
}

int32_t infoBitCount(BlockBytes block) {
    if (block.size() < kInfoHeaderBytes)
        return 0;
    // Read as signed: a stored 0xFFFF becomes -1, which isSupportedBitCount refuses.
    return static_cast<int16_t>(bmpformat::readLE16(&block[14]));
}

int32_t colourEntryCount(BlockBytes block) {
    // Goes by depth alone; the header's own count of used colours is not consulted. Unlike
    // entriesForDepth, an unknown depth gives 0 here.
    switch (infoBitCount(block)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

int32_t colourTableBytes(BlockBytes block) {
    return 4 * colourEntryCount(block);
}

int32_t colourTableOffset(BlockBytes block) {
    if (block.size() < kInfoHeaderBytes)
        return 0;
    // Tests only for a depth below 16, so an unsupported depth such as 2 answers 40 although
    // colourTableBytes answers 0. Check the byte count before using this offset.
    return infoBitCount(block) < 16 ? kInfoHeaderBytes : 0;
}

int32_t pixelOffset(BlockBytes block) {
    if (block.size() < kInfoHeaderBytes)
        return 0;
    // The rows follow the table directly: 48 at 1 bit, 104 at 4, 1064 at 8, and 40 without a
    // table.
    return kInfoHeaderBytes + colourTableBytes(block);
}

int32_t pixelWidth(BlockBytes block) {
    if (block.size() < kInfoHeaderBytes)
        return 0;
    return static_cast<int32_t>(bmpformat::readLE32(&block[4]));
}

std::optional<PixelArea> writablePixelArea(BlockBytes block) {
    const PixelArea area{pixelWidth(block), pixelHeight(block), pixelStride(block),
                         pixelOffset(block)};
    // The sign tests must come before the size test, because a negative value cast to size_t turns
    // huge. A 3 x 2 block at 24 bits has a stride of 12 and needs 40 + 12 x 2 = 64 bytes.
    if (area.width <= 0 || area.height <= 0 || area.stride <= 0 ||
        block.size() < size_t(area.offset) + size_t(area.stride) * size_t(area.height) ||
        !isSupportedBitCount(infoBitCount(block)))
        return std::nullopt;
    return area;
}

int32_t pixelStride(BlockBytes block) {
    if (block.size() < kInfoHeaderBytes)
        return 0;
    // Offset 12 is the plane count, so a header with 0 planes has stride 0 and writablePixelArea
    // refuses it.
    const int64_t bits = int64_t(pixelWidth(block)) * bmpformat::readLE16(&block[12]) *
                         bmpformat::readLE16(&block[14]);
    return rowStride(static_cast<int32_t>(bits));
}

int32_t pixelHeight(BlockBytes block) {
    if (block.size() < kInfoHeaderBytes)
        return 0;
    // Signed, so the negative height of a top-down picture stays negative, and writablePixelArea
    // refuses it.
    return static_cast<int32_t>(bmpformat::readLE32(&block[8]));
}

int32_t pixelBytes(BlockBytes block) {
    // Widened so that a header with lying sizes cannot overflow the product.
    return static_cast<int32_t>(int64_t(pixelStride(block)) * pixelHeight(block));
}
