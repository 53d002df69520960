/*
 * Measures the text once per digit 0 to 9, put in all its digit places: "47%" is tried as "00%"
 * through "99%".
 */
#include "UI/StableDigits.h"

#include <algorithm>

namespace tavrelo::app {

int stableDigitWidth(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
        QString same = text;
        for (QChar& c : same)
            if (c.isDigit()) c = digit;
        widest = std::max(widest, metrics.horizontalAdvance(same));
    }
    return widest;
}

} // namespace tavrelo::app
