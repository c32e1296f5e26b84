// Growing the encoders' output block.
#include "imageconv/output_bytes.h"

#include <cstdlib>
#include <cstring>

namespace imageconv {

bool rawReserve(RawBuffer& buffer, size_t capacity) noexcept {
    if (capacity <= buffer.capacity)
        return true;
    void* grown = std::realloc(buffer.data, capacity);
    // A failed realloc leaves the old block allocated, and the buffer still describes it, so the
    // bytes so far stay valid and the destructor can free them.
    if (grown == nullptr)
        return false;
    buffer.data = static_cast<unsigned char*>(grown);
    buffer.capacity = capacity;
    return true;
}

bool rawAppend(RawBuffer& buffer, const void* bytes, size_t count) noexcept {
    if (count > SIZE_MAX - buffer.size)
        return false;
    const size_t needed = buffer.size + count;
    if (needed > buffer.capacity) {
        size_t capacity = buffer.capacity < 4096 ? 4096 : buffer.capacity;
        // From 4096 with 10000 needed this goes to 8192, then 16384. Above half of SIZE_MAX it
        // jumps straight to needed, because doubling would wrap.
        while (capacity < needed)
            capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
        if (!rawReserve(buffer, capacity))
            return false;
    }
    if (count != 0)
        std::memcpy(buffer.data + buffer.size, bytes, count);
    buffer.size = needed;
    return true;
}

OutputBytes::~OutputBytes() {
    std::free(raw_.data);
}

} // namespace imageconv
