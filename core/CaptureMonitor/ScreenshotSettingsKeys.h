#pragma once
// The keys of the screenshot tool's settings domain that Tavrelo reads and writes.

#include <array>

namespace tavrelo::screenshot_keys {

inline constexpr const char* domain = "com.apple.screencapture";
inline constexpr const char* thumbnail = "show-thumbnail";
inline constexpr const char* location = "location";
inline constexpr const char* screenshotLocation = "location-screenshot";
inline constexpr const char* target = "target";
inline constexpr const char* screenshotTarget = "target-screenshot";

/// Every key a change may touch, in the order backups and restores visit them.
inline constexpr std::array<const char*, 5> managedKeys = {location, screenshotLocation, target, screenshotTarget,
                                                           thumbnail};

} // namespace tavrelo::screenshot_keys
