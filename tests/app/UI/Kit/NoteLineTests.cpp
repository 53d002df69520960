/*
 * Checks the thin rule and the line of note text with its optional symbol. The rule is compared
 * pixel by pixel with a colour blended over the window colour, while the note is checked through
 * its layout, its label's palette and its symbol. A note is given a function for its colour, not a
 * fixed colour, and the last test changes what that function returns to see that a palette change
 * makes the note ask again.
 */
#include "UI/Kit/Hairline.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <functional>

using namespace tavrelo::app;

namespace {

class NoteLineKit : public ::testing::Test {
protected:
    void SetUp() override {
        Theme::setCurrentScheme(ColorScheme::light);
        QApplication::setPalette(Theme::palette(ColorScheme::light));
    }
};

// Converted to one known format, so pixel values can be compared directly with QRgb values.
QImage picture(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

/// `ink` drawn over the window colour, as the screen shows it.
QRgb over(const QColor& ink, const QColor& window) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(window);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1, 1, ink);
    // Ends the painting before the pixel is read.
    painter.end();
    return image.pixel(0, 0);
}

TEST_F(NoteLineKit, AHairlineIsOneRowAcrossTheMiddleOfItsHeight) {
    struct Case {
        const char* name;
        std::function<Hairline*()> make;
        int height;
        // Takes the widget because the settings rule gets its colour from the line's own palette,
        // while the other comes from the theme.
        std::function<QColor(const QWidget&)> ink;
    };
    const std::vector<Case> cases{
        {"onboarding's panels", [] { return new Hairline; }, 1,
         [](const QWidget&) { return Theme::color(ThemeColor::border); }},
        {"the settings pages", [] { return Hairline::settingsRule(nullptr); }, 3,
         [](const QWidget& w) { return w.palette().color(QPalette::Mid); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lines are made without a parent, so the test has to own and delete them.
        std::unique_ptr<Hairline> line(c.make());
        // Asks for a height of 10, which the fixed height must override.
        line->resize(40, 10);
        EXPECT_EQ(line->height(), c.height) << "fixed height";
        const QImage image = picture(*line);
        ASSERT_EQ(image.size(), QSize(40, c.height));
        const QColor window = line->palette().color(QPalette::Window);
        const QRgb expected = over(c.ink(*line), window);
        // Whole-number division picks the inked row: 1 / 2 is row 0 of one, and 3 / 2 is row 1 of
        // three. The other rows must show the bare window colour.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(image.pixel(x, y), y == c.height / 2 ? expected : window.rgba()) << x << "," << y;
    }
}

TEST_F(NoteLineKit, ANoteColoursItsTextOrKeepsItSecondaryAndAsksForTheColourAgainAtAPaletteChange) {
    QColor ink = Qt::red;
    // Captures by reference, so the later change of ink reaches all three notes without touching
    // them.
    const auto color = [&ink] { return ink; };
    NoteLine coloured(QStringLiteral("exclamationmark.triangle"), TextStyle::callout, color);
    NoteLine hint(QStringLiteral("sparkles"), TextStyle::callout, color, nullptr, {.gap = 6, .secondaryText = true});
    // An empty symbol name means the note has no symbol widget at all.
    NoteLine plain({}, TextStyle::caption, color);
    coloured.setText(QStringLiteral("warning"));
    hint.setText(QStringLiteral("hint"));

    EXPECT_EQ(coloured.layout()->spacing(), 5);
    EXPECT_EQ(hint.layout()->spacing(), 6);
    ASSERT_NE(coloured.symbol(), nullptr);
    // One pixel taller than its text's size.
    EXPECT_EQ(coloured.symbol()->sizeHint().height(), int(Theme::pixelSize(TextStyle::callout)) + 1);
    EXPECT_EQ(plain.symbol(), nullptr);
    EXPECT_EQ(coloured.label()->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Secondary text takes its colour through the label's role, so its WindowText is left alone
    // and never gets the note's colour.
    EXPECT_EQ(hint.label()->foregroundRole(), QPalette::PlaceholderText);
    EXPECT_NE(hint.label()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(coloured.label()->wordWrap());

    // The new colour shows only once the palette changes and the resulting events have been
    // delivered.
    ink = Qt::blue;
    QApplication::setPalette(Theme::palette(ColorScheme::dark));
    QApplication::processEvents();
    EXPECT_EQ(coloured.label()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(plain.label()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_NE(hint.label()->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

} // namespace
