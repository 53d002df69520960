#pragma once
// Bookmarks of our own: a versioned blob recording the file's device, inode,
// birth time and path, and its folder's path and inode.
//
// Resolution finds the file at its recorded path when that is still the same
// file; otherwise it looks for the same file (device, inode, birth time) in
// the recorded folder, or, when the folder itself was renamed, in the folder
// found by its inode in the folder above. A file moved anywhere else is not
// found: Linux offers no unprivileged lookup of a file by its inode.

#include "Persistence/BookmarkProvider.h"

namespace tavrelo {

class LinuxBookmarkProvider final : public BookmarkProvider {
public:
    std::optional<std::string> makeBookmark(const std::string& path, bool withSecurityScope) const override;
    std::optional<ResolvedBookmark> resolveBookmark(std::string_view bookmarkData, bool withoutUI,
                                                    bool withSecurityScope) const override;
    bool exists(const std::string& path) const override;
};

} // namespace tavrelo
