// A decoded picture in the form every encoder of the converter takes: top-down rows of
// width x (blue, green, red) bytes. BMP files store exactly these bytes at 24 bits, so the
// rows may point straight into the file that was read; other depths are expanded into
// `storage` first.
#pragma once

#include <cstdint>
#include <vector>

namespace imageconv {

struct BgrImage {
    BgrImage() = default;
    BgrImage(const BgrImage&) = delete; // the rows point into storage
    BgrImage& operator=(const BgrImage&) = delete;
    BgrImage(BgrImage&&) = default; // a moved vector keeps its heap block
    BgrImage& operator=(BgrImage&&) = default;

    int32_t width = 0;
    int32_t height = 0;
    std::vector<const uint8_t*> rows; // height entries, the top row first
    std::vector<uint8_t> storage;     // what the rows point into
};

} // namespace imageconv
