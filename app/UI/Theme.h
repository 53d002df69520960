#pragma once
// The one place where the look of every window is decided: seven named
// surface colours with a light and a dark value each, the text and signal
// colours, the text styles, and the two palettes the application runs with.
//
// Colours are sRGB. Border, hover and selection are translucent black (light)
// or white (dark) so they work on any of the surfaces below them.

#include <QColor>
#include <QFont>
#include <QPalette>

namespace tavrelo::app {

enum class ColorScheme { light, dark };

enum class ThemeColor { canvas, bar, panel, raised, border, hover, selection };

/// Named text sizes, in pixels with their weights (see Theme::font(TextStyle)).
enum class TextStyle { headline, body, callout, subheadline, caption, caption2, title3, title2, title, largeTitle };

class Theme {
public:
    /// The scheme every colour below resolves against; Appearance sets it.
    static ColorScheme currentScheme();
    static void setCurrentScheme(ColorScheme scheme);

    static QColor color(ThemeColor role);
    static QColor color(ThemeColor role, ColorScheme scheme);

    static QColor primaryText(ColorScheme scheme);
    static QColor primaryText() { return primaryText(currentScheme()); }
    static QColor secondaryText(ColorScheme scheme);
    static QColor secondaryText() { return secondaryText(currentScheme()); }
    static QColor accent(ColorScheme scheme);
    static QColor accent() { return accent(currentScheme()); }
    static QColor green(ColorScheme scheme);
    static QColor green() { return green(currentScheme()); }
    static QColor orange(ColorScheme scheme);
    static QColor orange() { return orange(currentScheme()); }
    static QColor red(ColorScheme scheme);
    static QColor red() { return red(currentScheme()); }
    /// The system grey (the checkerboard behind transparent previews).
    static QColor grey(ColorScheme scheme);
    static QColor grey() { return grey(currentScheme()); }

    /// The application font at `px` pixels. Point sizes are converted through
    /// the screen's logical DPI: setPointSize(px) draws a third too large, and
    /// setPixelSize() rounds half pixels away.
    static QFont font(qreal px, QFont::Weight weight = QFont::Normal);
    static QFont font(TextStyle style);
    static qreal pixelSize(TextStyle style);

    /// The Fusion palette of a scheme: window = canvas, base and buttons =
    /// panel, text = primary, placeholder = secondary, highlight = accent.
    static QPalette palette(ColorScheme scheme);

    /// Draws a label in the secondary text colour, following scheme changes.
    static void useSecondaryText(class QWidget* widget);
};

/// `color` with its alpha set to `alpha` (0–1).
inline QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace tavrelo::app
