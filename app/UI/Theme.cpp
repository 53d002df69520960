/*
 * Resolves colour roles, text styles and whole palettes for a light or a dark scheme. Colours are
 * stored as light and dark pairs, and pick() chooses one of the two. Calls without a scheme read
 * g_scheme, which setCurrentScheme() merely stores: nothing is repainted and no palette is rebuilt
 * here, so the caller has to apply palette() and have the widgets drawn again.
 */
#include "UI/Theme.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <array>

namespace tavrelo::app {
namespace {

struct Pair {
    QRgb light;
    QRgb dark;
};

// Takes 0xRRGGBB and an alpha from 0 to 1, not premultiplied. An alpha of 0.09 is 22.95 of 255 and
// rounds to 23.
QRgb rgba(unsigned rgb, double alpha) {
    return qRgba(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF), qRound(alpha * 255.0));
}

// Indexed by ThemeColor.
const std::array<Pair, 7>& surfaceTable() {
    // The rows must keep the order of the enum, as color() indexes without a range check. A new
    // role needs a row at the same place and a larger array size; a forgotten row would be zero,
    // which is fully transparent.
    static const std::array<Pair, 7> table{{
        {rgba(0xECECEF, 1.0), rgba(0x1E1A19, 1.0)},  // canvas
        {rgba(0xF7F7F8, 1.0), rgba(0x282321, 1.0)},  // bar
        {rgba(0xFFFFFF, 1.0), rgba(0x322B29, 1.0)},  // panel
        {rgba(0xFFFFFF, 1.0), rgba(0x403835, 1.0)},  // raised
        {rgba(0x000000, 0.09), rgba(0xFFFFFF, 0.10)}, // border
        {rgba(0x000000, 0.05), rgba(0xFFFFFF, 0.07)}, // hover
        {rgba(0x000000, 0.08), rgba(0xFFFFFF, 0.13)}, // selection
    }};
    return table;
}

QColor pick(const Pair& pair, ColorScheme scheme) {
    // fromRgba() keeps the alpha; the QColor constructor that takes a QRgb would drop it and make
    // the border and hover colours opaque.
    return QColor::fromRgba(scheme == ColorScheme::dark ? pair.dark : pair.light);
}

ColorScheme g_scheme = ColorScheme::light;

} // namespace

ColorScheme Theme::currentScheme() { return g_scheme; }
void Theme::setCurrentScheme(ColorScheme scheme) { g_scheme = scheme; }

QColor Theme::color(ThemeColor role) { return color(role, g_scheme); }
QColor Theme::color(ThemeColor role, ColorScheme scheme) {
    return pick(surfaceTable()[static_cast<std::size_t>(role)], scheme);
}

QColor Theme::primaryText(ColorScheme s) { return pick({rgba(0x000000, 0.85), rgba(0xFFFFFF, 0.85)}, s); }
QColor Theme::secondaryText(ColorScheme s) { return pick({rgba(0x000000, 0.50), rgba(0xFFFFFF, 0.55)}, s); }
QColor Theme::accent(ColorScheme s) { return pick({rgba(0x007AFF, 1), rgba(0x0A84FF, 1)}, s); }
QColor Theme::green(ColorScheme s) { return pick({rgba(0x34C759, 1), rgba(0x30D158, 1)}, s); }
QColor Theme::orange(ColorScheme s) { return pick({rgba(0xFF9500, 1), rgba(0xFF9F0A, 1)}, s); }
QColor Theme::red(ColorScheme s) { return pick({rgba(0xFF3B30, 1), rgba(0xFF453A, 1)}, s); }

QFont Theme::font(qreal px, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // A point is 1/72 inch, so 13 px at 96 dpi becomes 9.75 pt. 96 also stands in when there is no
    // screen or it reports no usable dpi.
    f.setPointSizeF(px * 72.0 / (dpi > 0 ? dpi : 96.0));
    f.setWeight(weight);
    return f;
}

qreal Theme::pixelSize(TextStyle style) {
    switch (style) {
    case TextStyle::headline:
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::caption:
    case TextStyle::caption2: return 10;
    case TextStyle::title3: return 15;
    case TextStyle::title2: return 17;
    case TextStyle::title: return 22;
    case TextStyle::largeTitle: return 26;
    }
    // Reached only by a value outside the enum. With no default label, the compiler can warn about
    // a style that was added but not handled.
    return 13;
}

QFont Theme::font(TextStyle style) {
    // Headline and body are both 13 px; the weight alone tells them apart.
    return font(pixelSize(style), style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QPalette Theme::palette(ColorScheme s) {
    const QColor text = primaryText(s);
    const QColor secondary = secondaryText(s);
    const QColor panel = color(ThemeColor::panel, s);
    const QColor canvas = color(ThemeColor::canvas, s);
    // Fusion draws bevels from these; they follow the surfaces.
    const bool dark = s == ColorScheme::dark;
    QPalette p;
    // Active and inactive get the same colours, so a window does not change its look when it loses
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, canvas);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, panel);
        p.setColor(group, QPalette::AlternateBase, color(ThemeColor::raised, s));
        p.setColor(group, QPalette::ToolTipBase, panel);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, secondary);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, panel);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, accent(s));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accent(s));
        p.setColor(group, QPalette::LinkVisited, accent(s));
        // The factors are percentages: lighter(130) is 30 % brighter, darker(160) divides the
        // brightness by 1.6. Dark bevels start from the panel, light ones from white or the
        // canvas.
        p.setColor(group, QPalette::Light, dark ? panel.lighter(130) : QColor(Qt::white));
        p.setColor(group, QPalette::Midlight, dark ? panel.lighter(115) : canvas.lighter(104));
        p.setColor(group, QPalette::Mid, dark ? panel.darker(120) : canvas.darker(115));
        p.setColor(group, QPalette::Dark, dark ? panel.darker(160) : canvas.darker(140));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 90));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, canvas);
    p.setColor(QPalette::Disabled, QPalette::Base, panel);
    p.setColor(QPalette::Disabled, QPalette::Button, panel);
    QColor faded = text;
    // Scales the alpha the text already has: 0.85 × 0.35 leaves about 0.30.
    faded.setAlphaF(text.alphaF() * 0.35f);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, faded);
    p.setColor(QPalette::Disabled, QPalette::Highlight, color(ThemeColor::selection, s));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, text);
    return p;
}

// Names a palette role instead of setting a colour, so the label changes with the palette.
// palette() puts the secondary text colour in this role, and the two must stay paired.
void Theme::useSecondaryText(QWidget* widget) { widget->setForegroundRole(QPalette::PlaceholderText); }

} // namespace tavrelo::app
