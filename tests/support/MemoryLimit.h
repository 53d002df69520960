#pragma once
// Lets the process have only so much more memory, as a machine short of it
// would: while the object lives, private writable mappings (what malloc, new
// and QImage get their pixels from) may grow by at most the given number of
// bytes over what the process holds now; past that an allocation fails.
//
// Set while the test runs no other work of its own: threads started meanwhile
// (Qt's and libvips' pools) need their stacks from the same allowance, so a
// test starts them first. Only allocations over 32 MB are sure to need new
// mappings; smaller ones may come from memory malloc already holds. Under
// AddressSanitizer freed memory stays held for a while (quarantine), so the
// allowance counts every large allocation made, not only the live ones, and
// malloc and nothrow new return null (see MemoryLimit.cpp) while a throwing
// new still ends the process.

#include <cstddef>

#include <sys/resource.h>

namespace tavrelo::test {

class ScopedMemoryLimit {
public:
    explicit ScopedMemoryLimit(std::size_t moreBytes);
    ~ScopedMemoryLimit();
    ScopedMemoryLimit(const ScopedMemoryLimit&) = delete;
    ScopedMemoryLimit& operator=(const ScopedMemoryLimit&) = delete;

private:
    rlimit previous_{};
};

} // namespace tavrelo::test
