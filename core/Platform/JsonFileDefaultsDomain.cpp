/*
 * Serves settings from memory and keeps them in step with one JSON file. Loading splits the file
 * into decoded values, which readers see, and undecoded entries, which are only carried along to
 * the next write. A stamp taken at each load or write tells later calls whether the file has
 * changed since. A change locks the mutex, then the folder, reloads if the stamp differs, merges
 * its keys into copies and replaces the file, and only then updates the values in memory. A failed
 * read blocks writing, while a file that does not parse is moved aside first.
 */
#include "Platform/JsonFileDefaultsDomain.h"

#include "Files/AtomicFileWriter.h"
#include "Files/AtomicReplace.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Persistence/FileContents.h"
#include "Persistence/LeftoverTemporaryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

namespace {

using Cause = DefaultsWriteError::Cause;

/// Highest number tried when moving an unreadable file aside.
constexpr int kMaximumAsideNumber = 999;

// A relative or empty HOME is passed over in favour of the password database, so the result is an
// absolute path or nothing.
std::optional<std::string> homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir);
    return std::nullopt;
}

/// mkdir -p with private folders; 0 or the errno.
int createFolders(const std::string& folder) {
    std::string prefix;
    // The index runs one past the last character so that the end counts as a separator: "/a/b"
    // gives the prefixes "" (skipped), "/a" at 2 and "/a/b" at 4.
    for (std::size_t i = 0; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        prefix = folder.substr(0, i);
        if (prefix.empty()) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    // mkdir() reports EEXIST for a regular file too, so the last component still has to be shown
    // to be a folder.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

/// Holds an exclusive flock() on a folder while it lives: writers of the same
/// domain in other processes wait for each other's read-modify-write.
class FolderLock {
public:
    // The constructor blocks until the lock is free. It reports failure only through error(),
    // which the caller must check before relying on the lock.
    explicit FolderLock(const std::string& folder) {
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        // A signal can interrupt the wait, which is then taken up again; any other failure ends it
        // and is kept.
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
    }
    // Closing the descriptor also gives up the lock, as nothing else here duplicates it.
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

} // namespace

// Compared field by field because timespec has no equality operator of its own. An atomic
// replacement normally changes the inode, so even a rewrite of equal size within one clock tick
// shows.
bool JsonFileDefaultsDomain::Stamp::operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
}

std::optional<std::string> JsonFileDefaultsDomain::filePathFor(std::string_view domainName) {
    if (domainName.empty() || paths::isDotName(domainName) ||
        domainName.find('/') != std::string_view::npos || domainName.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::string config;
    // An empty XDG_CONFIG_HOME fails the slash test and counts as unset. With HOME=/home/u, the
    // domain "work" then gives /home/u/.config/tavrelo/work.json.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        auto home = homeFolder();
        if (!home) return std::nullopt;
        config = paths::appendComponent(*home, ".config");
    }
    return paths::appendComponent(paths::appendComponent(config, "tavrelo"),
                                  std::string(domainName) + ".json");
}

JsonFileDefaultsDomain::JsonFileDefaultsDomain(std::string filePath, const FileCalls& calls)
    : path_(std::move(filePath)), calls_(calls) {
    clearLeftoverTemporaryFiles(paths::deletingLastComponent(path_), Log::preferences());
    std::lock_guard lock(mutex_);
    load();
}

// Any failure of stat() gives nothing, not just a missing file. Two empty stamps compare equal, so
// a file that stays missing does not count as changed.
std::optional<JsonFileDefaultsDomain::Stamp> JsonFileDefaultsDomain::currentStamp() const {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Replaces the whole state in memory with what the file holds now. The caller must hold mutex_,
// which is not recursive, so this method does not lock it.
void JsonFileDefaultsDomain::load() {
    // Kept from before the reset so that a failure repeated at every synchronize() is logged once,
    // and again only when the errno differs.
    const std::optional<int> earlierReadError = readError_;
    values_.clear();
    undecodedEntries_ = Json::object();
    fileCorrupt_ = false;
    readError_.reset();
    stamp_.reset();

    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    Expected<std::string, int> bytes = unexpected(fd < 0 ? errno : 0);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            // Taken from the open descriptor, so it describes the very file being read even if the
            // path is replaced meanwhile. Taking it before the read means a later modification
            // makes the stamps differ and causes a reload.
            stamp_ = Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
            bytes = readAllFrom(fd, calls_);
        } else {
            bytes = unexpected(errno);
        }
        ::close(fd);
    }
    // Missing, or a folder on the way is missing: nothing stored yet.
    if (!bytes && (bytes.error() == ENOENT || bytes.error() == ENOTDIR)) return;
    if (!bytes) {
        // Not read is not damaged: the file stays as it is, unwritten, until it can be read.
        readError_ = bytes.error();
        // A file that may not be opened can often still be examined with stat(), which needs no
        // read permission on the file itself.
        if (!stamp_) stamp_ = currentStamp();
        if (earlierReadError != readError_)
            qCWarning(Log::preferences(), "Settings file could not be read; leaving it in place: %s: %s", path_.c_str(),
                      std::strerror(*readError_));
        return;
    }

    std::optional<Json> parsed;
    // Valid JSON of another kind, such as an array or a number, is treated like text that does not
    // parse.
    if (auto json = parseJson(*bytes); json && json->is_object()) parsed = std::move(*json);
    if (!parsed) {
        fileCorrupt_ = true;
        qCWarning(Log::preferences(), "Settings file unreadable; starting empty and leaving it in place: %s",
                  path_.c_str());
        return;
    }
    for (const auto& item : parsed->items()) {
        auto decoded = decodeJson<DefaultsValue>(item.value());
        if (decoded)
            values_.emplace(item.key(), std::move(*decoded));
        else
            undecodedEntries_[item.key()] = item.value();
    }
    if (!undecodedEntries_.empty())
        qCWarning(Log::preferences(), "Settings file has %d unreadable entries; keeping them as they are: %s",
                  static_cast<int>(undecodedEntries_.size()), path_.c_str());
}

std::optional<DefaultsValue> JsonFileDefaultsDomain::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

DefaultsDomain::Dictionary JsonFileDefaultsDomain::allValues() const {
    std::lock_guard lock(mutex_);
    return values_;
}

// True means the file was loaded again, not that a value differs. While a read error lasts, each
// call retries and returns true.
bool JsonFileDefaultsDomain::synchronize() {
    std::lock_guard lock(mutex_);
    if (currentStamp() == stamp_ && !readError_) return false;
    load();
    return true;
}

std::optional<DefaultsWriteError> JsonFileDefaultsDomain::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

Expected<void, DefaultsWriteError> JsonFileDefaultsDomain::change(Changes changes) {
    std::lock_guard lock(mutex_);
    // The steps run in a lambda so that every early return passes through the one place below that
    // records or clears lastError_.
    auto result = [&]() -> Expected<void, DefaultsWriteError> {
        const std::string folder = paths::deletingLastComponent(path_);
        if (const int error = createFolders(folder))
            return unexpected(DefaultsWriteError{Cause::notWritable, error, "creating the folder"});
        // Held until the lambda returns, covering the reload, the merge, the replacement and the
        // new stamp. The folder is locked rather than the file because each write puts a new inode
        // at the file's path.
        FolderLock folderLock(folder);
        if (folderLock.error())
            return unexpected(DefaultsWriteError{Cause::notWritable, folderLock.error(), "locking the folder"});
        // Another process may have written since this domain last looked, and
        // a file that could not be read may be readable now.
        if (currentStamp() != stamp_ || readError_) load();
        if (readError_) return unexpected(DefaultsWriteError{Cause::notReadable, *readError_, "reading it"});

        // The merge works on copies, so a failed encoding or write leaves values_ as it was.
        Dictionary next = values_;
        Json file = undecodedEntries_;
        bool touchesUndecoded = false;
        for (auto& [key, value] : changes) {
            // Removing a key whose entry never decoded leaves next equal to values_, yet the file
            // must still be rewritten to drop it.
            touchesUndecoded = touchesUndecoded || undecodedEntries_.contains(key);
            file.erase(key);
            if (value)
                next.insert_or_assign(key, std::move(*value));
            else
                next.erase(key);
        }
        // Nothing to store, so the file is not touched. A corrupt file is excluded, so even a
        // change without effect replaces it with a readable one.
        if (next == values_ && !touchesUndecoded && !fileCorrupt_) return {};

        for (const auto& [name, v] : next) file[name] = v.toJson();
        // Encoding comes before the move below, so values that cannot be encoded leave the damaged
        // file where it is.
        auto encoded = encodeJson(file);
        if (!encoded) return unexpected(DefaultsWriteError{Cause::notEncodable, 0, encoded.error().description});

        if (fileCorrupt_) {
            if (auto moved = moveUnreadableAside(); !moved) return moved;
        }
        if (auto written = atomicReplace(path_, *encoded); !written)
            return unexpected(
                DefaultsWriteError{Cause::notWritable, written.error().errorNumber, written.error().message()});
        values_ = std::move(next);
        // Only the values were moved out of the changes, so their keys are still usable here.
        // Without this, a removed undecoded entry would return at the next write.
        for (const auto& change : changes) undecodedEntries_.erase(change.first);
        // Taken while the folder is still locked, so another process's write through this class
        // cannot be mistaken for this one.
        stamp_ = currentStamp();
        return {};
    }();
    if (result)
        lastError_.reset();
    else
        lastError_ = result.error();
    return result;
}

// Must run with mutex_ and the folder lock held. On failure the corrupt flag stays set, so the
// next write tries the move again.
Expected<void, DefaultsWriteError> JsonFileDefaultsDomain::moveUnreadableAside() {
    const std::string folder = paths::deletingLastComponent(path_);
    auto [stem, extension] = paths::splitExtension(paths::lastComponent(path_));
    std::string asideName = stem + ".corrupt";
    if (!extension.empty()) asideName += "." + extension;
    auto moved = AtomicFileWriter::moveToFreeName(path_, folder, asideName, kMaximumAsideNumber);
    if (!moved) {
        qCCritical(Log::preferences(),
                   "Unreadable settings file could not be moved aside; not overwriting it: %s",
                   path_.c_str());
        return unexpected(DefaultsWriteError{Cause::unreadableFileKept, moved.error(), "moving it aside"});
    }
    qCWarning(Log::preferences(), "Unreadable settings file moved aside as %s", moved->c_str());
    fileCorrupt_ = false;
    // The path is now vacant, and an empty stamp matches that. If the write that follows fails,
    // the domain is in the same state as with a missing file.
    stamp_.reset();
    undecodedEntries_ = Json::object();
    return {};
}

} // namespace tavrelo
