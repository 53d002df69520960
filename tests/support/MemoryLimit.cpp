#include "support/MemoryLimit.h"

#include <fstream>
#include <stdexcept>
#include <string>

// Executables that limit memory want a failed malloc to return null, not
// AddressSanitizer's report and exit. Read by the sanitizer at start-up;
// without it, an unused function.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace tavrelo::test {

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

} // namespace tavrelo::test
