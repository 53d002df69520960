#include "Platform/LinuxBookmarkProvider.h"

#include "Foundation/Paths.h"
#include "Foundation/Text.h"

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tavrelo {

namespace {

constexpr std::string_view kMagic = "TVBK";
constexpr std::uint16_t kVersion = 1;
/// The creation option a security-scoped bookmark is made with. Linux has no
/// security scope; the bit is kept so a bookmark says how it was asked for.
constexpr std::uint32_t kWithSecurityScope = 1u << 11;

/// What makes a file the same file: its device and inode, and its birth time
/// where the file system records one (an inode number is reused after deletion).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool hasBirthTime = false;
    std::int64_t birthSeconds = 0;
    std::uint32_t birthNanoseconds = 0;

    bool isSameFile(const FileIdentity& other) const {
        if (device != other.device || inode != other.inode) return false;
        if (hasBirthTime && other.hasBirthTime)
            return birthSeconds == other.birthSeconds && birthNanoseconds == other.birthNanoseconds;
        return true;
    }
};

struct Identified {
    FileIdentity identity;
    bool isDirectory = false;
};

std::optional<Identified> identify(int folder, const char* path, int flags) {
    struct statx sx {};
    if (::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_BTIME, &sx) != 0)
        return std::nullopt;
    Identified out;
    out.identity.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.identity.inode = sx.stx_ino;
    out.identity.hasBirthTime = (sx.stx_mask & STATX_BTIME) != 0;
    if (out.identity.hasBirthTime) {
        out.identity.birthSeconds = sx.stx_btime.tv_sec;
        out.identity.birthNanoseconds = sx.stx_btime.tv_nsec;
    }
    out.isDirectory = S_ISDIR(sx.stx_mode);
    return out;
}

std::optional<Identified> identify(const std::string& path) { return identify(AT_FDCWD, path.c_str(), 0); }

struct Bookmark {
    std::uint32_t creationOptions = 0;
    FileIdentity file;
    std::string path;
    std::string parentPath;
    std::uint64_t parentDevice = 0;
    std::uint64_t parentInode = 0;
    std::string name; ///< the file's name when the bookmark was made; the search goes by identity

};

// Fixed-width little-endian fields and length-prefixed byte strings.
class Writer {
public:
    void bytes(std::string_view b) { out_ += b; }
    template <class I>
    void integer(I v) {
        auto u = static_cast<std::make_unsigned_t<I>>(v);
        for (std::size_t i = 0; i < sizeof(I); ++i) out_ += static_cast<char>((u >> (8 * i)) & 0xFF);
    }
    void text(std::string_view t) {
        integer(static_cast<std::uint32_t>(t.size()));
        bytes(t);
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && in_.empty(); }
    std::string_view bytes(std::size_t n) {
        if (!ok_ || in_.size() < n) {
            ok_ = false;
            return {};
        }
        auto b = in_.substr(0, n);
        in_.remove_prefix(n);
        return b;
    }
    template <class I>
    I integer() {
        auto b = bytes(sizeof(I));
        std::make_unsigned_t<I> u = 0;
        for (std::size_t i = 0; i < b.size(); ++i)
            u |= static_cast<std::make_unsigned_t<I>>(static_cast<unsigned char>(b[i])) << (8 * i);
        return static_cast<I>(u);
    }
    std::string text() { return std::string(bytes(integer<std::uint32_t>())); }

private:
    std::string_view in_;
    bool ok_ = true;
};

std::string encode(const Bookmark& b) {
    Writer w;
    w.bytes(kMagic);
    w.integer(kVersion);
    w.integer(b.creationOptions);
    w.integer(b.file.device);
    w.integer(b.file.inode);
    w.integer(static_cast<std::uint8_t>(b.file.hasBirthTime ? 1 : 0));
    w.integer(b.file.birthSeconds);
    w.integer(b.file.birthNanoseconds);
    w.text(b.path);
    w.text(b.parentPath);
    w.integer(b.parentDevice);
    w.integer(b.parentInode);
    w.text(b.name);
    return w.take();
}

std::optional<Bookmark> decode(std::string_view data) {
    Reader r(data);
    if (r.bytes(kMagic.size()) != kMagic || r.integer<std::uint16_t>() != kVersion) return std::nullopt;
    Bookmark b;
    b.creationOptions = r.integer<std::uint32_t>();
    b.file.device = r.integer<std::uint64_t>();
    b.file.inode = r.integer<std::uint64_t>();
    const auto hasBirthTime = r.integer<std::uint8_t>();
    b.file.hasBirthTime = hasBirthTime == 1;
    b.file.birthSeconds = r.integer<std::int64_t>();
    b.file.birthNanoseconds = r.integer<std::uint32_t>();
    b.path = r.text();
    b.parentPath = r.text();
    b.parentDevice = r.integer<std::uint64_t>();
    b.parentInode = r.integer<std::uint64_t>();
    b.name = r.text();
    if (!r.atEnd() || hasBirthTime > 1 || b.path.empty() || b.path.front() != '/' || b.parentPath.empty() ||
        b.parentPath.front() != '/')
        return std::nullopt;
    return b;
}

/// The entry of `folder` that is the given file. Names that are not UTF-8 are
/// passed over: such a path cannot be stored.
std::optional<std::string> findInFolder(const std::string& folder, const FileIdentity& wanted,
                                        bool mustBeDirectory) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    const int fd = ::dirfd(dir.get());
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !isValidUtf8(name)) continue;
        auto found = identify(fd, entry->d_name, AT_SYMLINK_NOFOLLOW);
        if (found && (found->isDirectory || !mustBeDirectory) && found->identity.isSameFile(wanted))
            return paths::appendComponent(folder, name);
    }
    return std::nullopt;
}

/// The recorded folder where it was, or where it went within the folder above it.
std::optional<std::string> locateFolder(const Bookmark& b) {
    const FileIdentity folder{b.parentDevice, b.parentInode};
    auto atRecordedPath = identify(b.parentPath);
    if (atRecordedPath && atRecordedPath->isDirectory && atRecordedPath->identity.isSameFile(folder))
        return b.parentPath;
    if (b.parentPath == "/") return std::nullopt;
    return findInFolder(paths::deletingLastComponent(b.parentPath), folder, true);
}

} // namespace

std::optional<std::string> LinuxBookmarkProvider::makeBookmark(const std::string& path,
                                                               bool withSecurityScope) const {
    // Record the real file, so the folder that is searched later is the one
    // that holds it even when the path ran through a symbolic link.
    const std::string real = paths::realpathOr(path);
    auto file = identify(real);
    if (!file || real.empty() || real.front() != '/') return std::nullopt;
    Bookmark b;
    b.creationOptions = withSecurityScope ? kWithSecurityScope : 0;
    b.file = file->identity;
    b.path = real;
    b.parentPath = paths::deletingLastComponent(real);
    b.name = paths::lastComponent(real);
    auto parent = identify(b.parentPath);
    if (!parent) return std::nullopt;
    b.parentDevice = parent->identity.device;
    b.parentInode = parent->identity.inode;
    return encode(b);
}

std::optional<ResolvedBookmark> LinuxBookmarkProvider::resolveBookmark(std::string_view bookmarkData, bool,
                                                                       bool) const {
    // No resolution here ever asks the user anything, and there is no security
    // scope to enter, so both options change nothing.
    auto b = decode(bookmarkData);
    if (!b) return std::nullopt;
    auto atPath = identify(b->path);
    if (atPath && atPath->identity.isSameFile(b->file)) return ResolvedBookmark{b->path, false};

    auto folder = locateFolder(*b);
    if (!folder) return std::nullopt;
    auto found = findInFolder(*folder, b->file, false);
    if (!found) return std::nullopt;
    return ResolvedBookmark{*found, true};
}

bool LinuxBookmarkProvider::exists(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace tavrelo
