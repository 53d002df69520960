#pragma once
// The application's symbols: black line drawings on a 24-unit grid (icons/,
// drawn for this application), rendered at any size and tinted with one
// colour. White parts of a drawing are cut out of it, so a filled symbol can
// carry an open mark (a check in a filled circle).
//
// A symbol "at font size N" fills an N × N box. An unknown name is a
// programming error: it asserts in debug builds and gives an empty pixmap
// with one warning in release builds.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QStringList>

namespace tavrelo::app {

class Symbols {
public:
    /// Every symbol name, sorted.
    static const QStringList& names();
    static bool contains(const QString& name);

    /// `size` in device-independent pixels; the pixmap has `size × dpr` pixels
    /// and that device pixel ratio. Cached.
    static QPixmap pixmap(const QString& name, QSize size, const QColor& color, qreal dpr = 1.0);
    /// An icon of the symbol in one colour (normal and disabled alike).
    static QIcon icon(const QString& name, const QColor& color);
};

} // namespace tavrelo::app
