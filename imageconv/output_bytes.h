// The encoded file, built in memory before anything touches the target: an encoder failure
// then never leaves a half-written file. The bytes live in a malloc'd block that the
// libraries' C callbacks grow with realloc, so growing cannot throw through their frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace imageconv {

// Plain data for the code around setjmp, which must not own anything with a destructor.
struct RawBuffer {
    unsigned char* data;
    size_t size;
    size_t capacity;
};

// Makes room for at least `capacity` bytes in total; false when memory runs out.
bool rawReserve(RawBuffer& buffer, size_t capacity) noexcept;
// Appends, growing by doubling; false when memory runs out.
bool rawAppend(RawBuffer& buffer, const void* bytes, size_t count) noexcept;

// Owns a RawBuffer.
class OutputBytes {
public:
    OutputBytes() = default;
    ~OutputBytes();
    OutputBytes(const OutputBytes&) = delete;
    OutputBytes& operator=(const OutputBytes&) = delete;

    RawBuffer& raw() { return raw_; }
    std::span<const uint8_t> view() const { return {raw_.data, raw_.size}; }

private:
    RawBuffer raw_{nullptr, 0, 0};
};

} // namespace imageconv
