#include "Persistence/FileReferences.h"

#include <cstdlib>

namespace tavrelo::FileReferences {

StoredFileReference make(std::string_view url, const BookmarkProvider& bookmarks) {
    // A reference without a bookmark is still a reference: a failure here is
    // neither reported nor logged.
    auto bookmark = bookmarks.makeBookmark(std::string(url), isSandboxed());
    return StoredFileReference::fromUrl(url, std::move(bookmark));
}

std::optional<Resolution> resolve(const StoredFileReference& reference, const BookmarkProvider& bookmarks) {
    if (bookmarks.exists(reference.path())) return Resolution{reference.url(), std::nullopt};
    if (!reference.bookmarkData()) return std::nullopt;
    // Staleness is not consulted: every file found through its bookmark gets a
    // fresh reference.
    auto resolved = bookmarks.resolveBookmark(*reference.bookmarkData(), true, isSandboxed());
    if (!resolved || !bookmarks.exists(resolved->path)) return std::nullopt;
    return Resolution{resolved->path, make(resolved->path, bookmarks)};
}

bool isSandboxed() { return std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr; }

} // namespace tavrelo::FileReferences
