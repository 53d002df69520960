/*
 * Reads a file in blocks of up to 65536 bytes until read reports the end, giving either all the
 * bytes or an errno value.
 */
#include "Persistence/FileContents.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tavrelo {

Expected<std::string, int> readAllFrom(int fd, const FileCalls& calls) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = calls.read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unexpected(errno);
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

Expected<std::string, int> readFileContents(const std::string& path, const FileCalls& calls) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unexpected(errno);
    // The errno is already copied into the result here, so close() cannot overwrite it.
    auto bytes = readAllFrom(fd, calls);
    ::close(fd);
    return bytes;
}

} // namespace tavrelo
