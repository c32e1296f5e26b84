// libFuzzer entry for the BMP layout parser, which every reader of BMP bytes shares, and
// the converter's decoder on top of it. Built with address and undefined-behaviour
// sanitizers. Every byte of every row that a parsed layout places inside the file is read
// (the padding of the last row only when the layout says it is there), and a decoded
// picture is walked whole, so a row outside the buffer shows.
#include "bmpformat/bmp_layout.h"
#include "bmpformat/pixel_rows.h"
#include "imageconv/bmp_reader.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

unsigned walkLayout(std::span<const uint8_t> file, const bmpformat::BmpLayout& l) {
    unsigned sum = 0;
    for (uint32_t i = 0; i < l.tableEntries * 4; ++i)
        sum += file[l.tableOffset + i];
    // Rows are capped so that a layout of millions of rows in a 4 KiB input stays quick; a
    // row of such an input holds at most 32 Ki pixels, so the row buffers stay small.
    const uint32_t rows = l.height < 4096 ? l.height : 4096;
    std::vector<uint32_t> pixels(l.bitCount > 8 ? l.width : 0);
    std::vector<uint8_t> indices(l.bitCount <= 8 ? l.width : 0);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = bmpformat::rowAt(file, l, y);
        const bool whole = l.lastRowPadded || (l.topDown ? y + 1 < l.height : y > 0);
        const uint64_t bytes = whole ? l.stride : l.rowBytes;
        for (uint64_t i = 0; i < bytes; ++i)
            sum += row[i];
        if (l.bitCount > 8 && l.compression == bmpformat::kBiRgb) {
            bmpformat::unpackRgbRow(row, int32_t(l.width), l.bitCount, pixels.data());
            sum += pixels.back();
        } else if (l.bitCount <= 8) {
            bmpformat::unpackIndexRow(row, int32_t(l.width), l.bitCount, indices.data());
            sum += indices.back();
        }
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    const bmpformat::BmpParse parsed = bmpformat::parseBmp(file);
    unsigned sum = 0;
    if (parsed.ok())
        sum += walkLayout(file, parsed.layout);

    imageconv::BgrImage image;
    const char* why = nullptr;
    if (imageconv::decodeBmp(std::vector<uint8_t>(data, data + size), image, why)) {
        for (const uint8_t* row : image.rows)
            for (int32_t i = 0; i < image.width * 3; ++i)
                sum += row[i];
    } else if (parsed.ok() == (why == bmpformat::refusalText(parsed.refusal))) {
        __builtin_trap(); // the converter refused for a reason of its own only if parsed
    }
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
