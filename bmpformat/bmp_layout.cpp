// Parsing the BMP layout. The order of the checks is that of the fields in the file; each
// size is compared with what is left of the file, by division where a product could
// overflow, before anything depends on it.
#include "bmpformat/bmp_layout.h"

#include "bmpformat/bmp_headers.h"
#include "bmpformat/le_bytes.h"

namespace bmpformat {
namespace {

bool isKnownInfoHeaderSize(uint32_t bytes) {
    // BITMAPINFOHEADER, the V2 and V3 headers with masks, BITMAPV4HEADER, BITMAPV5HEADER.
    return bytes == 40 || bytes == 52 || bytes == 56 || bytes == 108 || bytes == 124;
}

bool isSupportedDepth(uint16_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

Refusal parse(std::span<const uint8_t> f, BmpLayout& out) {
    const uint64_t size = f.size();
    if (size < kFileHeaderBytes + 4)
        return Refusal::TooShort;
    if (f[0] != 'B' || f[1] != 'M')
        return Refusal::NotBmp;
    const uint64_t pixelOffset = readLE32(&f[10]);
    const uint32_t infoBytes = readLE32(&f[14]);
    if (!isKnownInfoHeaderSize(infoBytes))
        return Refusal::UnknownInfoHeader;
    if (size < kFileHeaderBytes + infoBytes)
        return Refusal::TruncatedInfoHeader;

    const uint8_t* info = &f[kFileHeaderBytes];
    const auto width = static_cast<int32_t>(readLE32(info + 4));
    const auto height = static_cast<int32_t>(readLE32(info + 8));
    const uint16_t planes = readLE16(info + 12);
    const uint16_t bitCount = readLE16(info + 14);
    const uint32_t compression = readLE32(info + 16);
    const uint32_t coloursUsed = readLE32(info + 32);

    if (width <= 0)
        return Refusal::WidthNotPositive;
    if (height == 0 || height == INT32_MIN)
        return Refusal::HeightOutOfRange;
    if (planes != 1)
        return Refusal::PlanesNotOne;
    if (!isSupportedDepth(bitCount))
        return Refusal::UnsupportedBitCount;
    const bool bitfields = compression == kBiBitfields && (bitCount == 16 || bitCount == 32);
    if (compression != kBiRgb && !bitfields)
        return Refusal::UnsupportedEncoding;

    out.infoBytes = infoBytes;
    out.width = static_cast<uint32_t>(width);
    out.topDown = height < 0;
    out.height = out.topDown ? static_cast<uint32_t>(-int64_t(height)) : uint32_t(height);
    out.bitCount = bitCount;
    out.compression = compression;
    out.coloursUsed = coloursUsed;

    uint64_t headersEnd = kFileHeaderBytes + infoBytes;
    if (bitfields) {
        // After a 40-byte header the three masks follow it; the longer headers hold them at
        // the same place, inside the header.
        const uint64_t masksAt = kFileHeaderBytes + kInfoHeaderBytes;
        if (infoBytes == kInfoHeaderBytes)
            headersEnd += 12;
        if (size < masksAt + 12)
            return Refusal::TruncatedMasks;
        for (size_t i = 0; i < 3; ++i)
            out.masks[i] = readLE32(&f[masksAt + 4 * i]);
    } else if (bitCount == 16) {
        out.masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bitCount == 32) {
        out.masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }

    if (bitCount <= 8) {
        const uint32_t depthEntries = uint32_t(1) << bitCount;
        if (coloursUsed > depthEntries)
            return Refusal::TooManyColours;
        out.tableEntries = coloursUsed == 0 ? depthEntries : coloursUsed;
        out.tableOffset = headersEnd;
        headersEnd += uint64_t(out.tableEntries) * 4;
    }
    out.headersEnd = headersEnd;
    if (pixelOffset < headersEnd)
        return Refusal::PixelOffsetInsideHeaders;
    if (pixelOffset > size)
        return Refusal::PixelOffsetPastEnd;

    // width < 2^31 and at most 32 bits a pixel: a row's bits fit in 64 bits with room.
    const uint64_t rowBits = uint64_t(out.width) * bitCount;
    out.stride = (rowBits + 31) / 32 * 4;
    out.rowBytes = (rowBits + 7) / 8;
    // The last row needs its pixels only, not its padding: stride x (height - 1) + rowBytes
    // must fit in what follows the offset, checked without forming the product.
    const uint64_t available = size - pixelOffset;
    if (out.rowBytes > available || out.height - 1 > (available - out.rowBytes) / out.stride)
        return Refusal::RowsPastEnd;
    out.lastRowPadded = out.height <= available / out.stride;
    out.pixelOffset = pixelOffset;
    return Refusal::None;
}

} // namespace

const char* refusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return "";
    case Refusal::TooShort:
        return "shorter than the BMP headers";
    case Refusal::NotBmp:
        return "not a BMP file";
    case Refusal::UnknownInfoHeader:
        return "unsupported info header";
    case Refusal::TruncatedInfoHeader:
        return "truncated info header";
    case Refusal::WidthNotPositive:
        return "width not positive";
    case Refusal::HeightOutOfRange:
        return "height zero or out of range";
    case Refusal::PlanesNotOne:
        return "plane count not 1";
    case Refusal::UnsupportedBitCount:
        return "unsupported bit count";
    case Refusal::UnsupportedEncoding:
        return "compressed or unsupported pixel encoding";
    case Refusal::TruncatedMasks:
        return "truncated colour masks";
    case Refusal::TooManyColours:
        return "more colours than the depth allows";
    case Refusal::PixelOffsetInsideHeaders:
        return "pixel offset inside the headers or colour table";
    case Refusal::PixelOffsetPastEnd:
        return "pixel offset past the end of the file";
    case Refusal::RowsPastEnd:
        return "pixel rows past the end of the file";
    }
    return "unknown refusal";
}

BmpParse parseBmp(std::span<const uint8_t> file) {
    BmpParse result;
    result.refusal = parse(file, result.layout);
    if (!result.ok())
        result.layout = BmpLayout{};
    return result;
}

} // namespace bmpformat
