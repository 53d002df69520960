#pragma once
// What the process holds open, read from /proc: tests check that a watcher
// gives back every descriptor it took.

#include <filesystem>
#include <system_error>

namespace tavrelo::test {

/// The number of inotify instances this process has open.
inline int openInotifyDescriptors() {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target.string() == "anon_inode:inotify") ++n;
    }
    return n;
}

} // namespace tavrelo::test
