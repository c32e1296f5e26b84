// Little-endian fields at fixed offsets: the one place every byte layout of the program
// (BMP headers, colour tables, 16- and 32-bit pixels) reads and writes its numbers.
//
// Two forms. The pointer forms are for loops whose whole range was checked once before
// (a pixel row that the layout parser has placed inside the file). The span forms check
// the offset themselves and answer nothing (or false) rather than touch a byte outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace bmpformat {

inline uint16_t readLE16(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline uint32_t readLE32(const uint8_t* at) {
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) |
           (uint32_t(at[3]) << 24);
}

inline void putLE16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void putLE32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

// True when `count` bytes from `at` lie inside `size` bytes (no overflow for any input).
constexpr bool fits(size_t size, size_t at, size_t count) {
    return at <= size && count <= size - at;
}

inline std::optional<uint16_t> readLE16(std::span<const uint8_t> bytes, size_t at) {
    if (!fits(bytes.size(), at, 2))
        return std::nullopt;
    return readLE16(bytes.data() + at);
}

inline std::optional<uint32_t> readLE32(std::span<const uint8_t> bytes, size_t at) {
    if (!fits(bytes.size(), at, 4))
        return std::nullopt;
    return readLE32(bytes.data() + at);
}

inline bool putLE16(std::span<uint8_t> bytes, size_t at, uint16_t value) {
    if (!fits(bytes.size(), at, 2))
        return false;
    putLE16(bytes.data() + at, value);
    return true;
}

inline bool putLE32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
    if (!fits(bytes.size(), at, 4))
        return false;
    putLE32(bytes.data() + at, value);
    return true;
}

} // namespace bmpformat
