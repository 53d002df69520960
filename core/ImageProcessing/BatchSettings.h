#pragma once
// Where a batch's outputs go and with which options.

#include "Foundation/Json.h"
#include "ImageProcessing/ConversionOptions.h"

#include <string>

namespace tavrelo {

struct BatchOutputLocation {
    enum class Kind { besideOriginals, folder };

    Kind kind = Kind::besideOriginals;
    std::string folder; ///< with `folder`: the folder's path

    static BatchOutputLocation besideOriginals() { return {}; }
    static BatchOutputLocation inFolder(std::string path) { return {Kind::folder, std::move(path)}; }

    friend bool operator==(const BatchOutputLocation&, const BatchOutputLocation&) = default;

    /// {"besideOriginals":{}} or {"folder":{"_0":"file:///…/"}} (the folder as a file URL).
    Json toJson() const;
    static BatchOutputLocation decode(const JsonIn& in);
};

struct BatchSettings {
    ConversionOptions options;
    BatchOutputLocation output;
    bool preserveFolderStructure = false; ///< with a folder: recreate each item's relative directory

    friend bool operator==(const BatchSettings&, const BatchSettings&) = default;
};

} // namespace tavrelo
