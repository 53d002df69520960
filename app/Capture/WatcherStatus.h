#pragma once
// What the views show about watching: the folder being started or watched, a
// folder that is gone or not readable, or why nothing is watched.

#include <string>
#include <utility>

namespace tavrelo::app {

struct WatcherStatus {
    enum class Kind { starting, watching, folderUnavailable, permissionDenied, off, noFolder };

    Kind kind = Kind::off;
    std::string folder; ///< empty for off and noFolder

    static WatcherStatus starting(std::string folder) { return {Kind::starting, std::move(folder)}; }
    static WatcherStatus watching(std::string folder) { return {Kind::watching, std::move(folder)}; }
    static WatcherStatus folderUnavailable(std::string folder) { return {Kind::folderUnavailable, std::move(folder)}; }
    static WatcherStatus permissionDenied(std::string folder) { return {Kind::permissionDenied, std::move(folder)}; }
    static WatcherStatus off() { return {Kind::off, {}}; }
    static WatcherStatus noFolder() { return {Kind::noFolder, {}}; }

    bool is(Kind k) const { return kind == k; }
    /// Same kind and the same folder path, byte for byte.
    friend bool operator==(const WatcherStatus&, const WatcherStatus&) = default;
};

} // namespace tavrelo::app
