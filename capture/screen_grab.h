// Screen grabs: one monitor or the whole desktop, at the display's colour depth, packed as
// a complete BMP file in memory.
#pragma once

#include "capture/bitmap_info.h"
#include "capture/monitor_table.h"

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// An allocator whose elements, when made without a value (resize, or a vector made of a
// size), are left uninitialised instead of zeroed. A grab writes every byte of its picture
// itself; zeroing several megabytes first would cost as much again as the copy that matters.
template <class T> class UninitialisedAllocator : public std::allocator<T> {
public:
    using value_type = T;
    template <class U> struct rebind { using other = UninitialisedAllocator<U>; };

    UninitialisedAllocator() noexcept = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T, class U>
bool operator==(const UninitialisedAllocator<T>&, const UninitialisedAllocator<U>&) noexcept {
    return true;
}

// An in-memory BMP file: the 14-byte file header followed by a bitmap info block. Its bytes
// are those of a ByteBuffer; only its growth leaves new bytes uninitialised.
using BmpImage = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

constexpr int32_t kFileHeaderBytes = 14;

// The colour depth of the current display settings (0 when they cannot be read).
int32_t displayBitCount();

// bitCount 0 means the display's current depth. An unsupported depth gives the one-byte
// buffer {0x00} without touching the screen; a grab that cannot be made gives an empty
// buffer. The caller owns the result.
BmpImage grabMonitor(const MonitorRect& monitor, int32_t bitCount = 0);
// The whole desktop: the rectangle of the extent.
BmpImage grabDesktop(const DesktopExtent& desktop, int32_t bitCount = 0);

// Puts the 14-byte BMP file header in front of the block.
BmpImage makeBmpImage(BlockBytes block);
