#include "support/MemoryLimit.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <stdexcept>

#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVRELO_COUNTED_MALLOC 0
#include <fstream>
#include <string>
#else
#define TAVRELO_COUNTED_MALLOC 1
#endif

// Executables that limit memory want a failed malloc to return null, not
// AddressSanitizer's report and exit. Read by the sanitizer at start-up;
// without it, an unused function.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

#if TAVRELO_COUNTED_MALLOC

// The malloc family of this executable, which the C library lets a program
// replace: every shared library's calls come here too. Each call is passed on
// to the C library's own allocator and the usable size of each block is added
// up. The counts are signed: a block some corner of the C library obtained
// without passing here and frees through here only makes the count lower,
// which can never fail an allocation.

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::int64_t> heldBytes{0};
/// What heldBytes may reach while a limit lives.
std::atomic<std::int64_t> ceiling{INT64_MAX};
std::atomic<std::int64_t> highest{0};

/// Counts `bytes` more unless that passes the ceiling.
bool admit(std::size_t bytes) {
    if (bytes > std::size_t(INT64_MAX / 2)) return false;
    const auto n = std::int64_t(bytes);
    const std::int64_t now = heldBytes.fetch_add(n, std::memory_order_relaxed) + n;
    if (now > ceiling.load(std::memory_order_relaxed)) {
        heldBytes.fetch_sub(n, std::memory_order_relaxed);
        return false;
    }
    std::int64_t seen = highest.load(std::memory_order_relaxed);
    while (now > seen && !highest.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return true;
}

void release(std::int64_t bytes) {
    heldBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

/// Counts a block that was admitted with `admitted` bytes at its real size.
void settle(void* block, std::size_t admitted) {
    heldBytes.fetch_add(std::int64_t(malloc_usable_size(block)) - std::int64_t(admitted), std::memory_order_relaxed);
}

void* refuse() {
    errno = ENOMEM;
    return nullptr;
}

void* alignedBlock(std::size_t alignment, std::size_t size) {
    if (!admit(size)) return refuse();
    void* block = __libc_memalign(alignment, size);
    if (!block) {
        release(std::int64_t(size));
        return nullptr;
    }
    settle(block, size);
    return block;
}

} // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
    if (!admit(size)) return refuse();
    void* block = __libc_malloc(size);
    if (!block) {
        release(std::int64_t(size));
        return nullptr;
    }
    settle(block, size);
    return block;
}

void free(void* block) noexcept {
    if (!block) return;
    release(std::int64_t(malloc_usable_size(block)));
    __libc_free(block);
}

void* calloc(std::size_t count, std::size_t size) noexcept {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total) || !admit(total)) return refuse();
    void* block = __libc_calloc(count, size);
    if (!block) {
        release(std::int64_t(total));
        return nullptr;
    }
    settle(block, total);
    return block;
}

void* realloc(void* block, std::size_t size) noexcept {
    if (!block) return malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    const std::size_t before = malloc_usable_size(block);
    const std::size_t more = size > before ? size - before : 0;
    if (!admit(more)) return refuse();
    void* moved = __libc_realloc(block, size);
    if (!moved) {
        release(std::int64_t(more));
        return nullptr;
    }
    settle(moved, before + more);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) return refuse();
    return realloc(block, total);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept {
    return alignedBlock(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    return alignedBlock(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* block = alignedBlock(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(std::size_t size) noexcept {
    return alignedBlock(std::size_t(::sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(std::size_t size) noexcept {
    const auto page = std::size_t(::sysconf(_SC_PAGESIZE));
    return alignedBlock(page, (size + page - 1) / page * page);
}

} // extern "C"

#endif

namespace tavrelo::test {

#if TAVRELO_COUNTED_MALLOC

ScopedMemoryLimit::ScopedMemoryLimit(std::size_t moreBytes) {
    start_ = heldBytes.load(std::memory_order_relaxed);
    highest.store(start_, std::memory_order_relaxed);
    ceiling.store(start_ + std::int64_t(moreBytes), std::memory_order_relaxed);
}

ScopedMemoryLimit::~ScopedMemoryLimit() {
    ceiling.store(INT64_MAX, std::memory_order_relaxed);
}

bool ScopedMemoryLimit::countsBytes() {
    return true;
}

std::size_t ScopedMemoryLimit::highestGrowth() const {
    const std::int64_t growth = highest.load(std::memory_order_relaxed) - start_;
    return growth > 0 ? std::size_t(growth) : 0;
}

#else

namespace {

/// The process's private writable memory (VmData), in bytes.
std::size_t privateDataBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    throw std::runtime_error("no VmData in /proc/self/status");
}

} // namespace

ScopedMemoryLimit::ScopedMemoryLimit(std::size_t moreBytes) {
    if (::getrlimit(RLIMIT_DATA, &previous_) != 0) throw std::runtime_error("getrlimit failed");
    rlimit limit = previous_;
    limit.rlim_cur = privateDataBytes() + moreBytes;
    if (previous_.rlim_max != RLIM_INFINITY && limit.rlim_cur > previous_.rlim_max) limit.rlim_cur = previous_.rlim_max;
    if (::setrlimit(RLIMIT_DATA, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

ScopedMemoryLimit::~ScopedMemoryLimit() {
    ::setrlimit(RLIMIT_DATA, &previous_);
}

bool ScopedMemoryLimit::countsBytes() {
    return false;
}

std::size_t ScopedMemoryLimit::highestGrowth() const {
    return 0;
}

#endif

} // namespace tavrelo::test
