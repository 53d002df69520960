/*
 * Keeps a path with optional bookmark bytes and converts both to and from JSON, the bytes as
 * Base64. Equality and hashing wrap the path in Text, so they agree on which spellings are the
 * same. The working folder is read only when url() is called, so a relative path can give
 * different results over time.
 */
#include "Models/StoredFileReference.h"

#include "Foundation/Hash.h"
#include "Foundation/Paths.h"
#include "Foundation/Text.h"

#include <climits>
#include <unistd.h>

namespace tavrelo {

StoredFileReference::StoredFileReference(std::string path, std::optional<std::string> bookmarkData)
    : path_(std::move(path)), bookmarkData_(std::move(bookmarkData)) {}

StoredFileReference StoredFileReference::fromUrl(std::string_view url, std::optional<std::string> bookmarkData) {
    return StoredFileReference(paths::standardizedPath(url), std::move(bookmarkData));
}

std::string StoredFileReference::url() const {
    // With the working folder "/home/u", "shots/a.png" gives "/home/u/shots/a.png" and an empty
    // path gives "/home/u". If getcwd fails, the stored path comes back still relative.
    if (!path_.empty() && path_.front() == '/') return path_;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return path_;
    return path_.empty() ? std::string(cwd) : paths::appendComponent(cwd, path_);
}

bool operator==(const StoredFileReference& a, const StoredFileReference& b) {
    return a.bookmarkData_ == b.bookmarkData_ && Text(a.path_) == Text(b.path_);
}

std::size_t hashValue(const StoredFileReference& r) { return hashFields(Text(r.path()), r.bookmarkData()); }

Json StoredFileReference::toJson() const {
    Json out = Json::object();
    out["path"] = path_;
    if (bookmarkData_) out["bookmarkData"] = base64Encode(*bookmarkData_);
    return out;
}

StoredFileReference StoredFileReference::decode(const JsonIn& in) {
    std::string path = in.get<std::string>("path");
    std::optional<std::string> bookmark;
    if (auto member = in.optional("bookmarkData")) {
        bookmark = base64Decode(member->as<std::string>());
        if (!bookmark) member->fail("The bookmark data is not valid Base64.");
    }
    return StoredFileReference(std::move(path), std::move(bookmark));
}

} // namespace tavrelo
