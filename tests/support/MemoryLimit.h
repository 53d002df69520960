#pragma once
// Lets the code under test have only so much more memory, as a machine short
// of it would: while the object lives, the bytes the process holds from malloc
// (which new, QImage's pixels, libvips' buffers and GLib all come from) may
// grow by at most the given number; an allocation past that fails (malloc
// returns null, a throwing new throws std::bad_alloc).
//
// Bytes are counted, not address space: thread stacks and the arenas malloc
// reserves for busy threads are left out, so how many threads a busy machine
// makes Qt and libvips start changes nothing. Every byte counts, however
// small, and bytes freed meanwhile (by the code under test or another thread)
// make room again. One limit at a time.
//
// In a build with a sanitizer, which brings its own allocator, the limit is
// on the process's private writable memory instead (RLIMIT_DATA): thread
// stacks and the sanitizer's own bookkeeping count there, and freed memory
// stays held for a while (quarantine), so only a test that expects memory to
// run out can rely on it (`countsBytes` says which holds).

#include <cstddef>

#include <sys/resource.h>

namespace tavrelo::test {

class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(std::size_t moreBytes);
    ~ScopedMemoryLimit();
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

    /// Whether this build counts allocated bytes (see above).
    static bool countsBytes();

    /// The most bytes held over the start so far (0 where not counted).
    std::size_t highestGrowth() const;

private:
    rlimit previous_{};
    long long start_ = 0; ///< bytes held when the limit began
};

} // namespace tavrelo::test
