/*
 * Turns numbers, dates and paths into display text without keeping any state. Numbers go through
 * formatNumber() and dates through formatDate(), which build on ICU and fall back to plain Qt text
 * when ICU fails. The path helpers work on the string alone and never look at the file system.
 */
#include "UI/Formatters.h"

#include <QTimeZone>

#include <unicode/datefmt.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <memory>

namespace tavrelo::app {
namespace {

icu::Locale icuLocale(const QLocale& locale) { return icu::Locale(locale.name().toStdString().c_str()); }

QString fromIcu(const icu::UnicodeString& text) {
    // Both libraries store UTF-16, so the units are copied as they are. The length is passed
    // because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString formatNumber(const icu::number::LocalizedNumberFormatter& formatter, double value) {
    UErrorCode status = U_ZERO_ERROR;
    // One status runs through both calls: ICU does nothing more once it holds a failure, so a
    // single check covers them.
    const icu::UnicodeString text = formatter.formatDouble(value, status).toString(status);
    return U_SUCCESS(status) ? fromIcu(text) : QString::number(value);
}

QString formatDate(icu::DateFormat* format, const QDateTime& time) {
    // The ICU factories return null when they cannot build a format.
    if (!format) return time.toString(Qt::ISODate);
    // The text should show the clock of the time's own zone, not ICU's default one. The format
    // takes ownership of the zone object.
    const QByteArray zone = time.timeZone().id();
    if (!zone.isEmpty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(time.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QString formatTime(icu::DateFormat::EStyle style, const QDateTime& time, const QLocale& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(style, icuLocale(locale)));
    return formatDate(format.get(), time);
}

} // namespace

QString Formatters::byteCount(qint64 bytes, const QLocale& locale) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    if (bytes == 1) return QStringLiteral("1 byte");
    // Negative counts are handled too: -500 gives "-500 bytes".
    if (bytes > -1000 && bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    // A value that shows as 1000 of a unit is shown as 1 of the next.
    while (unit + 1 < units.size()) {
        // Rounds as the formatter below will, halves to even, to see what would be shown. For
        // 999950 bytes the value is 999.95, which shows as 1000 KB, so it becomes 0.99995 MB; that
        // rounds to 1.0, the loop stops and the result is "1 MB". 999499 bytes stay at "999 KB".
        const double scale = std::pow(10.0, units[unit].decimals);
        if (std::abs(std::nearbyint(value * scale) / scale) < 1000.0) break;
        value /= 1000.0;
        ++unit;
    }
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                               .precision(icu::number::Precision::maxFraction(units[unit].decimals))
                               .roundingMode(UNUM_ROUND_HALFEVEN);
    return formatNumber(formatter, value) + QLatin1Char(' ') + QLatin1String(units[unit].name);
}

QString Formatters::signedPercent(double percent, const QLocale& locale) {
    // The input already counts in percent and is not multiplied by 100. Halves go to the even
    // neighbour: 12.5 gives "+12%" and 13.5 gives "+14%".
    const auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                               .unit(icu::MeasureUnit::getPercent())
                               .sign(UNUM_SIGN_ALWAYS)
                               .precision(icu::number::Precision::integer())
                               .roundingMode(UNUM_ROUND_HALFEVEN);
    return formatNumber(formatter, percent);
}

QString Formatters::abbreviatedDateShortenedTime(const QDateTime& time, const QLocale& locale) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale(locale)));
    return formatDate(format.get(), time);
}

QString Formatters::shortTime(const QDateTime& time, const QLocale& locale) {
    return formatTime(icu::DateFormat::kShort, time, locale);
}

QString Formatters::standardTime(const QDateTime& time, const QLocale& locale) {
    return formatTime(icu::DateFormat::kMedium, time, locale);
}

QString Formatters::abbreviatingHome(const QString& path, const QString& home) {
    // With the root as home, every absolute path would otherwise be shortened.
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    if (path == home) return QStringLiteral("~");
    // The added slash keeps "/home/user2" from matching the home "/home/user". The rest keeps its
    // own slash, so "/home/user/a.png" becomes "~/a.png".
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString Formatters::pixelSize(double width, double height) {
    return QStringLiteral("%1 × %2")
        .arg(static_cast<long long>(std::trunc(width)))
        .arg(static_cast<long long>(std::trunc(height)));
}

QString Formatters::displayName(const QString& path) {
    // Trailing slashes go first, so "/a/b/" gives "b". One character always stays, which leaves
    // "/" for the root instead of an empty name.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    if (trimmed == QLatin1String("/")) return trimmed;
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

} // namespace tavrelo::app
