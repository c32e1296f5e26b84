// The bytes of a BMP file in memory, as a grab makes them and a picture takes them over:
// a byte vector whose new bytes are left uninitialised and whose pixel rows start on a
// 16-byte boundary, so that a toolkit image can use the rows where they lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace bmpformat {

namespace detail {
// The storage under BmpFileAllocator: operator new and delete, except that where the
// system's heap hands every large block back to the system when it is freed (Windows), the
// last large block freed is kept for the next request of the same size (see bmp_bytes.cpp).
unsigned char* allocateRaw(std::size_t bytes);
void releaseRaw(unsigned char* raw, std::size_t bytes) noexcept;
} // namespace detail

// Elements made without a value (resize, or a vector made of a size) are left uninitialised
// instead of zeroed: a grab writes every byte of its picture itself, and zeroing several
// megabytes first would cost as much again as the copy that matters.
//
// Each block is placed 10 bytes past a 16-byte boundary. A BMP file's pixel rows begin
// behind the 14-byte file header, the 40-byte info header and a colour table of 0, 8, 64 or
// 1024 bytes: at 54 + table bytes, which then lies on a 16-byte boundary (8 at 1 bit per
// pixel), as a 32-bit toolkit image needs its rows (4-byte aligned at least) and streaming
// stores want them.
template <class T> class BmpFileAllocator {
    static_assert(alignof(T) == 1, "for byte buffers");

public:
    using value_type = T;
    template <class U> struct rebind { using other = BmpFileAllocator<U>; };

    BmpFileAllocator() noexcept = default;
    template <class U> BmpFileAllocator(const BmpFileAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX - kSlack)
            throw std::bad_alloc();
        unsigned char* raw = detail::allocateRaw(n + kSlack);
        // 1 ... 16 bytes in front of the block; the byte just before it says how many.
        std::size_t shift = (kPhase - reinterpret_cast<std::uintptr_t>(raw)) & 15;
        if (shift == 0)
            shift = 16;
        unsigned char* block = raw + shift;
        block[-1] = static_cast<unsigned char>(shift);
        return reinterpret_cast<T*>(block);
    }

    void deallocate(T* p, std::size_t n) noexcept {
        auto* block = reinterpret_cast<unsigned char*>(p);
        detail::releaseRaw(block - block[-1], n + kSlack);
    }

    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

private:
    static constexpr std::size_t kPhase = 10; // 10 + 54 = 64
    static constexpr std::size_t kSlack = 16;
};

template <class T, class U>
bool operator==(const BmpFileAllocator<T>&, const BmpFileAllocator<U>&) noexcept {
    return true;
}

// An in-memory BMP file: a grab's result, and what a picture can take over.
using BmpBytes = std::vector<uint8_t, BmpFileAllocator<uint8_t>>;

} // namespace bmpformat
