#pragma once
// Making stored file references and finding their files again: by path first,
// by bookmark second. No state of its own; safe from any thread.
//
// Callers that keep a reference replace it with `updatedReference` when one
// comes back and differs; callers that only need the file use `url`; nothing
// means the file was not found.

#include "Models/StoredFileReference.h"
#include "Persistence/BookmarkProvider.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo::FileReferences {

struct Resolution {
    std::string url; ///< where the file is now
    /// A fresh reference, present only when the file was found through its bookmark.
    std::optional<StoredFileReference> updatedReference;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

/// A reference to the file at `url`: its standardised path and, when one can be
/// made, a bookmark (security-scoped in a sandboxed process). Never fails.
StoredFileReference make(std::string_view url, const BookmarkProvider& bookmarks);

/// Where the referenced file is now, or nothing when it cannot be found.
std::optional<Resolution> resolve(const StoredFileReference& reference, const BookmarkProvider& bookmarks);

/// True when the environment holds "APP_SANDBOX_CONTAINER_ID" (an empty value
/// counts); read on every call.
bool isSandboxed();

} // namespace tavrelo::FileReferences
