#pragma once
// How a capture entered the system: taken in by the folder watcher, or opened
// by the user in the editor. Only watcher captures count as recent captures.

#include "Foundation/Json.h"

#include <optional>
#include <string_view>

namespace tavrelo {

enum class CaptureSource {
    nativeWatcher, ///< "nativeWatcher"
    manualImport,  ///< "manualImport"
};

/// The case with that text value, or nothing for any other text (case-sensitive).
std::optional<CaptureSource> captureSourceFromRawValue(std::string_view text);
std::string_view rawValue(CaptureSource source);

/// Written as its bare text value.
Json captureSourceToJson(CaptureSource source);
template <>
CaptureSource JsonIn::as<CaptureSource>() const;

} // namespace tavrelo
