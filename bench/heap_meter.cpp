// Counting malloc for one benchmark executable. glibc has had no allocation hooks since
// 2.34; instead, an executable may define the malloc family itself and every shared library
// then calls those definitions (ELF symbol interposition, the documented way to replace
// malloc). These forward to glibc's own allocator under its exported __libc_* names, so
// blocks, alignment and mallopt settings stay glibc's, and count each block's usable size.
// Functions not defined here (malloc_usable_size, mallopt, ...) are glibc's and work on
// the same blocks.
#include "bench/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

// Constant-initialised: usable from the first allocation, before any constructor runs.
std::atomic<int64_t> inUseBytes{0};
std::atomic<int64_t> peakBytes{0};

void added(void* p) {
    if (!p)
        return;
    const int64_t now =
        inUseBytes.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
        int64_t(malloc_usable_size(p));
    int64_t seen = peakBytes.load(std::memory_order_relaxed);
    while (now > seen && !peakBytes.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

void removed(void* p) {
    if (p)
        inUseBytes.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

bool powerOfTwo(size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}

} // namespace

namespace bench::heap {

int64_t inUse() {
    return inUseBytes.load(std::memory_order_relaxed);
}

int64_t peak() {
    return peakBytes.load(std::memory_order_relaxed);
}

void resetPeak() {
    peakBytes.store(inUseBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

} // namespace bench::heap

extern "C" {

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    added(p);
    return p;
}

void free(void* p) {
    removed(p);
    __libc_free(p);
}

void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    added(p);
    return p;
}

void* realloc(void* old, size_t size) {
    // The old block's size is read while it still exists. A failed realloc keeps it.
    const size_t before = old ? malloc_usable_size(old) : 0;
    void* p = __libc_realloc(old, size);
    if (p || size == 0) {
        inUseBytes.fetch_sub(int64_t(before), std::memory_order_relaxed);
        added(p);
    }
    return p;
}

void* reallocarray(void* old, size_t count, size_t size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(old, bytes);
}

void* memalign(size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    added(p);
    return p;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0)
        return EINVAL;
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) {
    return memalign(size_t(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return memalign(page, (size + page - 1) / page * page);
}

} // extern "C"
