#include "Files/AtomicFileWriter.h"

#include "Foundation/Paths.h"
#include "Foundation/Uuid.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace tavrelo {

namespace {

constexpr std::string_view kTemporaryPrefix = ".tavrelo-";
constexpr std::string_view kTemporarySuffix = ".tmp";

/// An exclusive rename: 0, or the errno (EEXIST when `to` exists). File
/// systems without RENAME_NOREPLACE get link() + unlink(), which refuses an
/// existing target just the same.
int renameWithoutReplacing(const std::string& from, const std::string& to, const FileCalls& calls) {
    if (calls.renameExclusive(from.c_str(), to.c_str()) == 0) return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) return error;
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    // The file now lies under both names; a leftover source name is removed
    // by the caller's clean-up of the temporary file.
    removeQuietly(from);
    return 0;
}

} // namespace

bool AtomicFileWriter::isTemporaryName(std::string_view fileName) {
    return fileName.starts_with(kTemporaryPrefix) && fileName.ends_with(kTemporarySuffix);
}

std::string AtomicFileWriter::temporaryName() {
    return std::string(kTemporaryPrefix) + Uuid::random().toString() + std::string(kTemporarySuffix);
}

std::string AtomicFileWriter::numberedName(std::string_view fileName, int n) {
    if (n == 0) return std::string(fileName);
    auto [stem, extension] = paths::splitExtension(fileName);
    std::string tail = "-" + std::to_string(n);
    if (!extension.empty()) tail += "." + extension;
    return fittedName(stem, tail);
}

std::string AtomicFileWriter::fittedName(std::string_view stem, std::string_view tail, std::size_t room) {
    const std::size_t limit = maximumNameBytes > room ? maximumNameBytes - room : 0;
    std::size_t keep = limit > tail.size() ? std::min(stem.size(), limit - tail.size()) : 0;
    // Never end inside a character: step back over its continuation bytes
    // (10xxxxxx, at most three) to the byte that starts it, and leave that
    // one out too.
    if (keep < stem.size())
        for (int back = 0; back < 3 && keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80; ++back)
            --keep;
    std::string name(stem.substr(0, keep));
    name += tail;
    return name;
}

Expected<std::string, int> AtomicFileWriter::moveToFreeName(const std::string& from, const std::string& folder,
                                                            std::string_view preferredName, int maximumNumber,
                                                            const FileCalls& calls) {
    for (int n = 0; n <= maximumNumber; ++n) {
        const std::string candidate = paths::appendComponent(folder, numberedName(preferredName, n));
        const int error = renameWithoutReplacing(from, candidate, calls);
        if (error == 0) return candidate;
        if (error != EEXIST) return unexpected(error);
    }
    return unexpected(EEXIST);
}

Expected<std::string, AtomicWriteError> AtomicFileWriter::writeNew(std::string_view bytes, const std::string& preferred,
                                                                   std::stop_token cancellation,
                                                                   const FileCalls& calls) {
    std::string folder = paths::deletingLastComponent(preferred);
    if (folder.empty()) folder = ".";
    const std::string name = paths::lastComponent(preferred);
    if (name.empty() || name == "." || name == "..") return unexpected(AtomicWriteError::notWritable);

    auto temporary = writeTemporaryFile(folder, bytes, 0666, std::nullopt, calls);
    if (!temporary) return unexpected(AtomicWriteError::notWritable);

    if (cancellation.stop_requested()) {
        removeQuietly(*temporary);
        return unexpected(AtomicWriteError::cancelled);
    }
    auto placed = moveToFreeName(*temporary, folder, name, maximumNumber, calls);
    // Gone after a rename; still there after a failure, or when the link
    // fallback could not remove the old name.
    removeQuietly(*temporary);
    if (!placed) return unexpected(AtomicWriteError::notWritable);
    syncFolder(folder);
    return *placed;
}

} // namespace tavrelo
