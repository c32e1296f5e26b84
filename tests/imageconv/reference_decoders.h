// Readers for the converter's output that share no code with it: libjpeg's decoder, libpng's
// reader, and byte-level parsers of the JPEG marker segments, the PNG header and the BMP
// headers, so that tests check the files themselves, not what the encoder meant to write.
#pragma once

#include "bmp_fixture.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace reference {

struct DecodedJpeg {
    std::string error; // empty when the file decoded
    int width = 0;
    int height = 0;
    int components = 0;
    bool sawJfif = false;
    bool progressive = false;
    bool arithmetic = false;
    std::array<int, 4> hSampling{};
    std::array<int, 4> vSampling{};
    std::vector<uint8_t> pixels; // top-down; R,G,B per pixel, or one grey byte
};

// Decodes with libjpeg into RGB (or grey for one component).
DecodedJpeg decodeJpeg(std::span<const uint8_t> file);

struct JpegSegments {
    std::string error;                                 // empty when the layout is sound
    std::vector<uint8_t> markers;                      // second byte of each marker up to SOS
    std::vector<uint8_t> app0;                         // payload of the first APP0
    std::vector<std::array<uint16_t, 64>> quantTables; // in file order, zigzag order
    std::vector<uint8_t> quantPrecisions;              // 0 = 8-bit, 1 = 16-bit
    std::vector<uint8_t> sof0Sampling;                 // HV byte per component of SOF0
};

// Walks the marker segments from SOI to SOS without libjpeg.
JpegSegments scanJpeg(std::span<const uint8_t> file);

struct DecodedPng {
    std::string error;
    // IHDR as stored.
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = -1;
    int colourType = -1;
    int compression = -1;
    int filter = -1;
    int interlace = -1;
    std::vector<uint8_t> rgb; // top-down, decoded by libpng
};

DecodedPng decodePng(std::span<const uint8_t> file);

struct ParsedBmp {
    std::string error;
    std::array<uint8_t, 54> headers{};
    int32_t width = 0;
    int32_t height = 0;
    std::vector<fixture::Rgb> pixels; // top-down
};

// Reads a bottom-up 24-bit BMP without colour table, checking that its rows fill the file
// exactly.
ParsedBmp parseBmp24(std::span<const uint8_t> file);

} // namespace reference
