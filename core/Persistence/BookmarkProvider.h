#pragma once
// Bookmarks: opaque bytes that let the system find a file again after it was
// renamed. The system only stores the bytes, compares them, writes them as
// Base64 and hands them back here; what they hold belongs to the provider.

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

struct ResolvedBookmark {
    std::string path;   ///< where the file is now
    bool isStale = false; ///< true when the file was found somewhere other than its recorded path
    friend bool operator==(const ResolvedBookmark&, const ResolvedBookmark&) = default;
};

class BookmarkProvider {
public:
    virtual ~BookmarkProvider() = default;

    /// A bookmark of the file or folder at `path`, or nothing when none can be made.
    /// `withSecurityScope` asks for a security-scoped bookmark (a sandboxed process).
    virtual std::optional<std::string> makeBookmark(const std::string& path, bool withSecurityScope) const = 0;

    /// Where the bookmarked file is now, or nothing. `withoutUI` forbids any user
    /// interaction; `withSecurityScope` resolves with security scope.
    virtual std::optional<ResolvedBookmark> resolveBookmark(std::string_view bookmarkData, bool withoutUI,
                                                            bool withSecurityScope) const = 0;

    /// Whether a file or folder exists at `path` (symbolic links followed).
    virtual bool exists(const std::string& path) const = 0;
};

} // namespace tavrelo
