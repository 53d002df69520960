/*
 * Pairs a break and a mend function with the file calls and errno that suit them, either through
 * the file's mode or through a replaced read call.
 */
#include "support/UnreadableFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo::test {

ReadBreaker withoutReadPermission() {
    return {[](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0), 0); },
            [](const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); }, FileCalls::system(), EACCES};
}

ReadBreaker withIOErrors() {
    // Shared because the lambdas outlive this function. One flag serves all paths: breaking any
    // file makes every read through these calls fail.
    auto failing = std::make_shared<std::atomic<bool>>(false);
    FileCalls calls = FileCalls::system();
    calls.read = [failing](int fd, void* buffer, size_t count) -> ssize_t {
        if (*failing) {
            errno = EIO;
            return -1;
        }
        return ::read(fd, buffer, count);
    };
    return {[failing](const std::string&) { *failing = true; }, [failing](const std::string&) { *failing = false; },
            std::move(calls), EIO};
}

} // namespace tavrelo::test
