#pragma once
// Numbers, dates and paths as the views show them, in the given locale.
// Numbers and dates go through ICU, which gives the same texts on every
// desktop (Qt's own formats differ from the platform's in small ways).

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tavrelo::app {

struct Formatters {
    /// File-style byte count: decimal units; "Zero KB", "1 byte", "N bytes",
    /// KB without decimals, MB with one, GB and up with two, trailing zeros
    /// dropped; a value that rounds to 1000 of a unit is shown in the next.
    static QString byteCount(qint64 bytes, const QLocale& locale);

    /// A whole percentage with its sign always shown: "+13%", "-33%", "+0%".
    static QString signedPercent(double percent, const QLocale& locale);

    /// Abbreviated date and shortened time: "Jan 5, 2026, 3:04 PM".
    static QString abbreviatedDateShortenedTime(const QDateTime& time, const QLocale& locale);
    /// The time alone, short: "3:04 PM".
    static QString shortTime(const QDateTime& time, const QLocale& locale);
    /// The time alone, standard (with seconds): "3:04:05 PM".
    static QString standardTime(const QDateTime& time, const QLocale& locale);

    /// "~" for `home` itself and "~/…" below it; other paths unchanged.
    static QString abbreviatingHome(const QString& path, const QString& home);
    /// A pixel size as "1920 × 1080", fractions cut off.
    static QString pixelSize(double width, double height);
    /// The last component of a path; "/" for the root.
    static QString displayName(const QString& path);
};

} // namespace tavrelo::app
