// libFuzzer entry for the converter's BMP reader. Built with address and undefined-behaviour
// sanitizers; a decoded picture is walked whole, so a row pointer outside the buffer shows.
#include "imageconv/bmp_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imageconv::BgrImage image;
    const char* why = nullptr;
    if (!imageconv::decodeBmp(std::vector<uint8_t>(data, data + size), image, why))
        return 0;
    unsigned sum = 0;
    for (const uint8_t* row : image.rows)
        for (int32_t i = 0; i < image.width * 3; ++i)
            sum += row[i];
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
