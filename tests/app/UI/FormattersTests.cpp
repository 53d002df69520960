/*
 * Pins the exact text the formatters produce for byte counts, percentages, dates, times and paths.
 * Where a result depends on language, the locale is passed in and US English is checked against
 * German, so the machine's own locale plays no part. The home folder is a parameter too, which
 * lets the path tests use made-up folders.
 */
#include "UI/Formatters.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace tavrelo::app;

namespace {

const QString nbsp = QString(QChar(0x00A0));
// Stands between the time and PM in US English; an ordinary space there would fail the comparison.
const QString narrowNbsp = QString(QChar(0x202F));

struct BytesRow {
    qint64 bytes;
    QString english;
    QString german;
};

TEST(Formatters, ByteCountsInTheFileStyle) {
    // Rounding can carry into the next unit: 999,499 stays at 999 KB, 999,999 becomes 1 MB, and
    // 999,960,000 becomes 1 GB instead of 1000 MB. MB show up to one decimal and GB up to two,
    // with trailing zeros dropped. Only the decimal sign differs in German; the words stay
    // English.
    const std::vector<BytesRow> rows{
        {0, "Zero KB", "Zero KB"},
        {1, "1 byte", "1 byte"},
        {2, "2 bytes", "2 bytes"},
        {999, "999 bytes", "999 bytes"},
        {1000, "1 KB", "1 KB"},
        {1499, "1 KB", "1 KB"},
        {999'499, "999 KB", "999 KB"},
        {999'999, "1 MB", "1 MB"},
        {1'234'567, "1.2 MB", "1,2 MB"},
        {1'000'000, "1 MB", "1 MB"},
        {999'960'000, "1 GB", "1 GB"},
        {1'230'000'000, "1.23 GB", "1,23 GB"},
        {1'500'000'000, "1.5 GB", "1,5 GB"},
        {2'000'000'000'000, "2 TB", "2 TB"},
    };
    for (const BytesRow& row : rows) {
        EXPECT_EQ(Formatters::byteCount(row.bytes, QLocale("en_US")), row.english) << row.bytes;
        EXPECT_EQ(Formatters::byteCount(row.bytes, QLocale("de_DE")), row.german) << row.bytes;
    }
}

TEST(Formatters, SignedWholePercentsRoundHalfToEven) {
    // Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The sign is that of the value
    // before rounding: -0.1 keeps its minus as -0%.
    const std::vector<std::pair<double, QString>> rows{
        {-33.333, "-33%"}, {12.6, "+13%"}, {0, "+0%"}, {-0.1, "-0%"}, {2.5, "+2%"}, {3.5, "+4%"}};
    for (const auto& [value, text] : rows) EXPECT_EQ(Formatters::signedPercent(value, QLocale("en_US")), text) << value;
    EXPECT_EQ(Formatters::signedPercent(-33.333, QLocale("de_DE")), "-33" + nbsp + "%");
}

TEST(Formatters, AbbreviatedDateWithShortenedTime) {
    const QDateTime time(QDate(2026, 1, 5), QTime(15, 4, 30), QTimeZone::utc());
    EXPECT_EQ(Formatters::abbreviatedDateShortenedTime(time, QLocale("en_US")), "Jan 5, 2026, 3:04" + narrowNbsp + "PM");
    EXPECT_EQ(Formatters::abbreviatedDateShortenedTime(time, QLocale("de_DE")), "05.01.2026, 15:04");
    EXPECT_EQ(Formatters::shortTime(time, QLocale("en_US")), "3:04" + narrowNbsp + "PM");
    EXPECT_EQ(Formatters::shortTime(time, QLocale("de_DE")), "15:04");
    // The time is shown in the time's own zone.
    const QDateTime berlin = time.toTimeZone(QTimeZone("Europe/Berlin"));
    // Berlin is one hour ahead of UTC in January, so 15:04 becomes 16:04.
    EXPECT_EQ(Formatters::shortTime(berlin, QLocale("de_DE")), "16:04");
}

TEST(Formatters, TildeOnlyForHomeAndBelowIt) {
    // A match must end at a path separator: alicexyz begins with the same letters as alice but is
    // another folder.
    const std::vector<std::pair<QString, QString>> rows{
        {"/home/alice", "~"},
        {"/home/alice/Pictures/Screenshots", "~/Pictures/Screenshots"},
        {"/home/alicexyz/Pictures", "/home/alicexyz/Pictures"},
        {"/home/al", "/home/al"},
        {"/srv/shots", "/srv/shots"},
    };
    for (const auto& [path, shown] : rows) EXPECT_EQ(Formatters::abbreviatingHome(path, "/home/alice"), shown) << path.toStdString();
    EXPECT_EQ(Formatters::abbreviatingHome("/home/alice/x", "/home/al"), "/home/alice/x");
}

TEST(Formatters, DisplayNameIsTheLastComponent) {
    // A trailing slash is ignored, and the root, which has no last component, is shown as itself.
    const std::vector<std::pair<QString, QString>> rows{
        {"/home/alice/shot.png", "shot.png"}, {"/home/alice/Pictures/", "Pictures"}, {"/", "/"}, {"name", "name"}};
    for (const auto& [path, name] : rows) EXPECT_EQ(Formatters::displayName(path), name) << path.toStdString();
}

} // namespace
