/*
 * Checks that WindowChrome::apply ties a window's background to the theme's bar colour, and that a
 * change of scheme and application palette reaches the window without a second call.
 */
#include "Platform/WindowChrome.h"
#include "UI/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

using namespace tavrelo::app;

namespace {

TEST(WindowChrome, TheWindowBackgroundIsTheBarColourInEitherScheme) {
    Theme::setCurrentScheme(ColorScheme::light);
    QApplication::setPalette(Theme::palette(ColorScheme::light));
    QWidget window;
    WindowChrome::apply(&window);
    EXPECT_EQ(window.grab().toImage().pixel(5, 5), Theme::color(ThemeColor::bar, ColorScheme::light).rgba());
    Theme::setCurrentScheme(ColorScheme::dark);
    QApplication::setPalette(Theme::palette(ColorScheme::dark));
    EXPECT_EQ(window.grab().toImage().pixel(5, 5), Theme::color(ThemeColor::bar, ColorScheme::dark).rgba());
    // No palette of its own: every other role keeps following the application.
    EXPECT_FALSE(window.testAttribute(Qt::WA_SetPalette));
    // Scheme and palette belong to the whole process, so light is put back for the tests that run
    // later.
    Theme::setCurrentScheme(ColorScheme::light);
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

} // namespace
