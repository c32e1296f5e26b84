// The storage of in-memory BMP files. A refresh grabs the same area again and again, and the
// grab's file is freed before the next one is made. glibc's heap keeps such a block for the
// next request (the Linux program raises its mmap threshold for that); the Windows heap gives
// every block beyond about a megabyte back to the system when it is freed, so each grab's file
// came as fresh pages, faulted in and zeroed one by one by the system: under Wine a third of
// the grab beyond its screen copy. There the last large block freed is kept, one at a time,
// for the next request of exactly its size.
#include "bmpformat/bmp_bytes.h"

#if defined(_WIN32)
#include <mutex>
#include <utility>
#endif

namespace bmpformat::detail {

#if defined(_WIN32)

namespace {

constexpr std::size_t kKeptFrom = std::size_t(1) << 20;

struct Kept {
    unsigned char* raw = nullptr;
    std::size_t bytes = 0;
};

// Never destroyed: a file freed while the process ends may still come back here. Whatever
// is kept then goes with the process.
struct KeptSlot {
    std::mutex lock;
    Kept kept;
};

KeptSlot& slot() {
    static KeptSlot* const instance = new KeptSlot;
    return *instance;
}

// Puts `next` in the slot and returns what was there.
Kept swapKept(Kept next) {
    KeptSlot& s = slot();
    const std::lock_guard<std::mutex> hold(s.lock);
    return std::exchange(s.kept, next);
}

} // namespace

unsigned char* allocateRaw(std::size_t bytes) {
    if (bytes >= kKeptFrom) {
        const Kept kept = swapKept({});
        if (kept.raw && kept.bytes == bytes)
            return kept.raw;
        ::operator delete(kept.raw);
    }
    return static_cast<unsigned char*>(::operator new(bytes));
}

void releaseRaw(unsigned char* raw, std::size_t bytes) noexcept {
    if (raw && bytes >= kKeptFrom)
        raw = swapKept({raw, bytes}).raw;
    ::operator delete(raw);
}

#else

unsigned char* allocateRaw(std::size_t bytes) {
    return static_cast<unsigned char*>(::operator new(bytes));
}

void releaseRaw(unsigned char* raw, std::size_t) noexcept {
    ::operator delete(raw);
}

#endif

} // namespace bmpformat::detail
