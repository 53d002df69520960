#pragma once
// Temporary files and folders only this user can reach: "Temporary" in the
// private folder (the first accepted of Tavrelo in $XDG_RUNTIME_DIR and
// /tmp/Tavrelo-<uid>), each level checked to be a real folder of ours, mode 0700. Files are made new
// (never an existing name: O_CREAT | O_EXCL) with mode 0600, folders 0700.
// Nothing of the user's goes to the shared temporary folder.

#include "Foundation/Expected.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tavrelo::app {

class PrivateTemporaryFiles {
public:
    /// Under the user's private folder.
    PrivateTemporaryFiles() = default;
    /// Under `root`; "Temporary" is made inside it.
    explicit PrivateTemporaryFiles(std::string root) : root_(std::move(root)) {}

    /// The prepared "Temporary" folder.
    Expected<std::string, std::error_code> folder() const;
    /// A new empty file named prefix + unique part + suffix.
    Expected<std::string, std::error_code> createFile(std::string_view prefix, std::string_view suffix) const;
    /// A new empty folder named prefix + unique part.
    Expected<std::string, std::error_code> createFolder(std::string_view prefix) const;
    /// Removes the entries whose names begin with `prefix` and that were last
    /// changed more than `olderThan` ago (folders with their contents; links
    /// are removed, never followed). Returns how many went.
    int sweep(std::string_view prefix, std::chrono::seconds olderThan) const;

private:
    std::optional<std::string> root_;
};

} // namespace tavrelo::app
