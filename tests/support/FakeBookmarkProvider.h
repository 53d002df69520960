#pragma once
// A bookmark provider driven by the test: bookmarks are "bookmark:" + path,
// resolution answers from a table, existence from a set. It records the
// options of every call so tests can check what was asked for.

#include "Persistence/BookmarkProvider.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace tavrelo::test {

class FakeBookmarkProvider final : public BookmarkProvider {
public:
    struct MakeCall {
        std::string path;
        bool withSecurityScope;
        friend bool operator==(const MakeCall&, const MakeCall&) = default;
    };
    struct ResolveCall {
        std::string bookmarkData;
        bool withoutUI;
        bool withSecurityScope;
        friend bool operator==(const ResolveCall&, const ResolveCall&) = default;
    };

    std::set<std::string> existingPaths;
    /// Paths for which makeBookmark fails.
    std::set<std::string> unbookmarkable;
    /// bookmark bytes -> where resolving them leads.
    std::map<std::string, ResolvedBookmark> resolutions;

    static std::string bookmarkFor(const std::string& path) { return "bookmark:" + path; }

    std::optional<std::string> makeBookmark(const std::string& path, bool withSecurityScope) const override {
        std::lock_guard lock(mutex_);
        makeCalls_.push_back({path, withSecurityScope});
        if (unbookmarkable.count(path)) return std::nullopt;
        return bookmarkFor(path);
    }
    std::optional<ResolvedBookmark> resolveBookmark(std::string_view data, bool withoutUI,
                                                    bool withSecurityScope) const override {
        std::lock_guard lock(mutex_);
        resolveCalls_.push_back({std::string(data), withoutUI, withSecurityScope});
        auto it = resolutions.find(std::string(data));
        if (it == resolutions.end()) return std::nullopt;
        return it->second;
    }
    bool exists(const std::string& path) const override { return existingPaths.count(path) > 0; }

    std::vector<MakeCall> makeCalls() const {
        std::lock_guard lock(mutex_);
        return makeCalls_;
    }
    std::vector<ResolveCall> resolveCalls() const {
        std::lock_guard lock(mutex_);
        return resolveCalls_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<MakeCall> makeCalls_;
    mutable std::vector<ResolveCall> resolveCalls_;
};

} // namespace tavrelo::test
