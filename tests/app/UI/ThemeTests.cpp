/*
 * Checks the theme's colours and fonts, how a stored appearance is read, and what happens when one
 * is applied. Applying writes the choice to the defaults, sets the scheme and the application
 * palette, and signals when the scheme changes. The defaults are kept in memory and made anew for
 * each case, but the scheme and palette belong to the whole process, so the tests that apply an
 * appearance reset both before and after. They pass no desktop settings, which makes the system
 * choice resolve to light.
 */
#include "Platform/MemoryDefaultsDomain.h"
#include "UI/Appearance.h"
#include "UI/Theme.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QSignalSpy>
#include <QStyle>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// The expected values include the alpha, since borders, hover and selection are translucent black
// or white.
struct ColorRow {
    ThemeColor role;
    QRgb light;
    QRgb dark;
};

TEST(Theme, EveryNamedColourHasItsLightAndDarkValue) {
    const std::vector<ColorRow> rows{
        {ThemeColor::canvas, qRgba(0xEC, 0xEC, 0xEF, 255), qRgba(0x1E, 0x1A, 0x19, 255)},
        {ThemeColor::bar, qRgba(0xF7, 0xF7, 0xF8, 255), qRgba(0x28, 0x23, 0x21, 255)},
        {ThemeColor::panel, qRgba(0xFF, 0xFF, 0xFF, 255), qRgba(0x32, 0x2B, 0x29, 255)},
        {ThemeColor::raised, qRgba(0xFF, 0xFF, 0xFF, 255), qRgba(0x40, 0x38, 0x35, 255)},
        // 0.09 × 255 = 22.95, 0.10 × 255 = 25.5, 0.05 × 255 = 12.75, 0.07 × 255 = 17.85,
        // 0.08 × 255 = 20.4, 0.13 × 255 = 33.15: rounded.
        {ThemeColor::border, qRgba(0, 0, 0, 23), qRgba(255, 255, 255, 26)},
        {ThemeColor::hover, qRgba(0, 0, 0, 13), qRgba(255, 255, 255, 18)},
        {ThemeColor::selection, qRgba(0, 0, 0, 20), qRgba(255, 255, 255, 33)},
    };
    for (const ColorRow& row : rows) {
        SCOPED_TRACE(int(row.role));
        EXPECT_EQ(Theme::color(row.role, ColorScheme::light).rgba(), row.light);
        EXPECT_EQ(Theme::color(row.role, ColorScheme::dark).rgba(), row.dark);
    }
    EXPECT_EQ(Theme::accent(ColorScheme::light).rgba(), qRgba(0x00, 0x7A, 0xFF, 255));
    EXPECT_EQ(Theme::accent(ColorScheme::dark).rgba(), qRgba(0x0A, 0x84, 0xFF, 255));
    // The text colours are translucent too: 0.85 × 255 = 216.75 gives 217, and for the secondary
    // ones 0.5 × 255 = 127.5 gives 128 and 0.55 × 255 = 140.25 gives 140.
    EXPECT_EQ(Theme::primaryText(ColorScheme::dark).rgba(), qRgba(255, 255, 255, 217));
    EXPECT_EQ(Theme::secondaryText(ColorScheme::light).rgba(), qRgba(0, 0, 0, 128));
    EXPECT_EQ(Theme::secondaryText(ColorScheme::dark).rgba(), qRgba(255, 255, 255, 140));
    EXPECT_EQ(Theme::red(ColorScheme::light).rgba(), qRgba(0xFF, 0x3B, 0x30, 255));
    // Ties the palette to the theme, so selections in standard widgets use the accent.
    EXPECT_EQ(Theme::palette(ColorScheme::dark).color(QPalette::Highlight), Theme::accent(ColorScheme::dark));
}

TEST(Theme, FontsAreSizedInPixels) {
    for (const qreal px : {10.0, 13.0, 26.0}) {
        const QFont font = Theme::font(px, QFont::DemiBold);
        // QFontInfo describes the font that was really resolved, not the one requested.
        EXPECT_EQ(QFontInfo(font).pixelSize(), int(px)) << px;
        EXPECT_EQ(font.weight(), QFont::DemiBold);
    }
    EXPECT_EQ(Theme::font(TextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(QFontInfo(Theme::font(TextStyle::title2)).pixelSize(), 17);
}

struct StoredRow {
    const char* what;
    // No value means the key is never written, which is a different case from an empty string.
    std::optional<DefaultsValue> stored;
    AppAppearance expected;
};

// Matching is exact in case, spacing and type. Whatever else is stored, such as "Light", "dark "
// or an integer, counts as system and is not an error.
TEST(Appearance, OnlyTheExactRawValuesChooseLightOrDark) {
    const std::vector<StoredRow> rows{
        {"absent", std::nullopt, AppAppearance::system},
        {"system", DefaultsValue::fromString("system"), AppAppearance::system},
        {"light", DefaultsValue::fromString("light"), AppAppearance::light},
        {"dark", DefaultsValue::fromString("dark"), AppAppearance::dark},
        {"Light", DefaultsValue::fromString("Light"), AppAppearance::system},
        {"empty", DefaultsValue::fromString(""), AppAppearance::system},
        {"dark with a space", DefaultsValue::fromString("dark "), AppAppearance::system},
        {"integer 1", DefaultsValue::fromInteger(1), AppAppearance::system},
    };
    for (const StoredRow& row : rows) {
        // A fresh store for each row keeps one row's value from reaching the next.
        MemoryDefaultsDomain defaults;
        if (row.stored) {
            ASSERT_TRUE(defaults.setValue(Appearance::defaultsKey, *row.stored));
        }
        EXPECT_EQ(Appearance::current(defaults), row.expected) << row.what;
    }
}

class AppearanceApply : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::setCurrentScheme(ColorScheme::light);
        QApplication::setPalette(Theme::palette(ColorScheme::light));
    }
    // Puts light back for the tests that follow, as some of these end in dark.
    void TearDown() override { SetUp(); }
};

TEST_F(AppearanceApply, SystemIsStoredAsSystemAndFollowsALightDesktopWithoutOne) {
    // Starts with dark stored, so the check for "system" below proves that the old value was
    // replaced.
    MemoryDefaultsDomain defaults({{Appearance::defaultsKey, DefaultsValue::fromString("dark")}});
    Appearance appearance(defaults, nullptr);
    appearance.apply(AppAppearance::system);
    ASSERT_TRUE(defaults.value(Appearance::defaultsKey));
    EXPECT_EQ(*defaults.value(Appearance::defaultsKey)->asString(), "system");
    EXPECT_EQ(Theme::currentScheme(), ColorScheme::light);
}

TEST_F(AppearanceApply, DarkTwiceWritesTwiceAndSignalsOnce) {
    MemoryDefaultsDomain defaults;
    Appearance appearance(defaults, nullptr);
    // Connected before the first apply, otherwise its signal would be missed.
    QSignalSpy changed(&appearance, &Appearance::schemeChanged);
    appearance.apply(AppAppearance::dark);
    // Repeating a choice writes it again, but the scheme is already dark, so no second signal is
    // sent.
    appearance.apply(AppAppearance::dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults.writeCount(), 2);
    EXPECT_EQ(Theme::currentScheme(), ColorScheme::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(ThemeColor::canvas, ColorScheme::dark));
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    // A real change of scheme signals again and replaces the palette.
    appearance.apply(AppAppearance::light);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(ThemeColor::canvas, ColorScheme::light));
}

TEST_F(AppearanceApply, AFailedWriteIsLoggedAndTheAppearanceStillApplies) {
    MemoryDefaultsDomain defaults;
    // Makes the writes to this store fail with the given error.
    defaults.setWriteFailure(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, 28, "disk full"});
    test::LogCapture log;
    Appearance appearance(defaults, nullptr);
    appearance.apply(AppAppearance::dark);
    EXPECT_EQ(Theme::currentScheme(), ColorScheme::dark);
    // Nothing was stored, so the dark scheme above lives only in the running app.
    EXPECT_FALSE(defaults.value(Appearance::defaultsKey));
    const auto lines = log.lines();
    // The failure is reported exactly once, as a critical message in the preferences category.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "preferences");
    EXPECT_EQ(lines[0].level, QtCriticalMsg);
}

} // namespace
