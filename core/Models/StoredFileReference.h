#pragma once
// A file or folder the system must find again later: its path, plus a bookmark
// of the file when one could be made. Finding the file again is the job of
// FileReferences (Persistence); this is only the stored value.
//
// File URLs are held as absolute POSIX paths throughout the system.

#include "Foundation/Json.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

class StoredFileReference {
public:
    /// Stores the path exactly as given.
    explicit StoredFileReference(std::string path, std::optional<std::string> bookmarkData = std::nullopt);
    /// Stores the standardised form of the URL's path: "." and ".." resolved,
    /// "//" collapsed, no trailing "/".
    static StoredFileReference fromUrl(std::string_view url, std::optional<std::string> bookmarkData = std::nullopt);

    const std::string& path() const { return path_; }
    /// Opaque bookmark bytes; never logged.
    const std::optional<std::string>& bookmarkData() const { return bookmarkData_; }
    /// The file URL of the path: the path itself, made absolute against the
    /// working folder when it is relative.
    std::string url() const;

    /// Paths compare under canonical equivalence (a precomposed and a decomposed
    /// accented letter are the same); bookmark bytes compare exactly.
    friend bool operator==(const StoredFileReference& a, const StoredFileReference& b);

    Json toJson() const;
    static StoredFileReference decode(const JsonIn& in);

private:
    std::string path_;
    std::optional<std::string> bookmarkData_;
};

std::size_t hashValue(const StoredFileReference& reference);

} // namespace tavrelo

template <>
struct std::hash<tavrelo::StoredFileReference> {
    std::size_t operator()(const tavrelo::StoredFileReference& r) const noexcept { return tavrelo::hashValue(r); }
};
