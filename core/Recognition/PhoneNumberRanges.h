#pragma once
// Phone numbers in a line of text, found by libphonenumber's matcher and kept
// when they hold at least seven numerals. Part of the sensitive-data detector.

#include "Recognition/SensitiveDataDetector.h"

#include <QString>

#include <vector>

namespace tavrelo::detail {

/// The ranges (UTF-16 offsets) of the phone numbers in `text`, in the matcher's order.
/// The region for numbers written without a country code is the system locale's
/// territory, "US" when it has none.
std::vector<SensitiveMatch::Range> phoneRanges(const QString& text);

} // namespace tavrelo::detail
