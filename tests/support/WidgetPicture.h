#pragma once
// A widget as it paints, for tests that check pixels.

#include <QImage>
#include <QWidget>

namespace tavrelo::test {

/// What `widget` paints, in a format whose pixels read as QRgb.
inline QImage picture(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace tavrelo::test
