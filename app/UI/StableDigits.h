#pragma once
// Numbers that change in place (a percentage, a pixel size, a slider value)
// keep their width while their digits change: a label is given the width of
// its text with every digit replaced by the widest one.

#include <QFontMetrics>
#include <QString>

namespace tavrelo::app {

/// The widest advance of `text` with all its digits made the same digit.
int stableDigitWidth(const QFontMetrics& metrics, const QString& text);

} // namespace tavrelo::app
