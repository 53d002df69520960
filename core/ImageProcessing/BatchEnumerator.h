#pragma once
// Turns what the user chose for a batch (files and folders, in any mix) into
// the image files to convert: folders walked, hidden and dot files passed
// over, non-images counted, files already taken under another path dropped,
// stopped at a limit, sorted as a file browser sorts.

#include "Foundation/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelo {

struct BatchInputItem {
    Uuid id;
    std::string url;               ///< the file's path as chosen or as the walk met it (not resolved)
    std::string relativeDirectory; ///< "" for a file chosen directly; else the chosen folder's name [+ "/" + sub-path]
    std::int64_t byteCount = 0;
    std::optional<std::string> typeIdentifier; ///< always present on items made here

    friend bool operator==(const BatchInputItem&, const BatchInputItem&) = default;
};

std::size_t hashValue(const BatchInputItem& item);

struct BatchEnumeration {
    std::vector<BatchInputItem> items;
    int skippedCount = 0; ///< files looked at and refused as not images
    /// The walk stopped at the limit, or a folder met could not be read to its
    /// end: either way the items are not all there is.
    bool truncated = false;

    friend bool operator==(const BatchEnumeration&, const BatchEnumeration&) = default;
};

struct BatchEnumerator {
    static constexpr int defaultLimit = 10000;

    /// Never fails: what cannot be read is left out, and a folder that cannot
    /// be listed in full marks the result truncated. `limit` is tested before
    /// each candidate, so any candidate met once `limit` items are taken sets
    /// `truncated` and ends the walk. Two paths count as one file when they
    /// reach the same file (device and inode of the resolved target), never by
    /// comparing names, which differ only in letter case between two files on
    /// a case-sensitive file system.
    static BatchEnumeration enumerate(const std::vector<std::string>& chosen, bool recursive, int limit);

    /// The content-type identifier of a file name by its extension, or nothing
    /// when the name says no image (PDF, text, no extension, ...):
    /// ImageFileType::ofName. Image types the program does not read are
    /// listed too; their conversion fails as an unsupported input format.
    static std::optional<std::string> imageTypeIdentifier(const std::string& path);

    /// The preferred file-name extension of a type identifier this enumerator
    /// gives items (ImageFileType::preferredExtension): "png" for "public.png";
    /// nothing for "public.image" or any other text.
    static std::optional<std::string> preferredFileExtension(std::string_view typeIdentifier);

    /// Sorts stably by path as a file browser does: letter case ignored, runs
    /// of digits by value; paths equal that way ordered by their exact text.
    static void sortByPath(std::vector<BatchInputItem>& items);
};

} // namespace tavrelo
