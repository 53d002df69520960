/*
 * Checks the table of named symbols and the pixmaps drawn from it. The names the views need are
 * listed here and compared with the table, then each symbol in the table is drawn in a tint and
 * its pixels are inspected. The rest covers marks cut out of filled shapes, pixel ratios and
 * unknown names.
 */
#include "UI/Symbols/Symbols.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Counts exact matches only, so with an opaque colour the half-covered pixels along the edges are
// left out.
int opaquePixels(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == color) ++count;
    return count;
}

TEST(Symbols, TheTableHoldsEveryNameTheViewsUse) {
    const QStringList needed{
        "1.circle", "arrow.down.circle.fill", "arrow.right", "arrow.triangle.2.circlepath",
        "arrow.up.left.and.arrow.down.right", "arrow.up.right", "arrow.uturn.backward", "arrow.uturn.forward",
        "bell.slash", "camera", "camera.viewfinder", "checkmark", "checkmark.circle.fill", "circle",
        "circle.lefthalf.filled", "crop", "cursorarrow", "doc", "doc.on.doc", "dot.radiowaves.left.and.right",
        "ellipsis.circle", "exclamationmark.circle", "exclamationmark.triangle", "exclamationmark.triangle.fill",
        "eye.slash", "eye.slash.fill", "folder", "gearshape", "hand.draw", "hand.raised", "hourglass", "info.circle",
        "keyboard", "line.diagonal", "lock.shield", "minus", "moon", "pause.circle", "pencil.and.outline",
        "pencil.tip.crop.circle", "photo", "photo.badge.exclamationmark", "photo.on.rectangle", "photo.stack", "plus",
        "rectangle", "rectangle.fill", "scribble", "sparkles", "square.and.arrow.down",
        "square.and.arrow.down.on.square", "stop.fill", "sun.max", "text.magnifyingglass", "text.viewfinder",
        "textformat", "trash", "tray.full", "viewfinder", "wand.and.stars", "xmark", "xmark.circle",
        "xmark.octagon.fill"};
    for (const QString& name : needed) EXPECT_TRUE(Symbols::contains(name)) << name.toStdString();
    // All the needed names are in the table, so equal counts mean it holds no others. A symbol
    // added to the table has to be added to this list as well.
    EXPECT_EQ(Symbols::names().size(), needed.size());
}

TEST(Symbols, EverySymbolDrawsOpaqueInkInTheGivenColour) {
    // The three channels differ, so a mix-up of red and blue would show.
    const QColor tint(0x12, 0x80, 0xE0);
    for (const QString& name : Symbols::names()) {
        const QPixmap pixmap = Symbols::pixmap(name, QSize(48, 48), tint);
        ASSERT_EQ(pixmap.size(), QSize(48, 48)) << name.toStdString();
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // A few fully covered pixels are enough, since thin line symbols have little solid ink.
        EXPECT_GT(opaquePixels(image, tint.rgba()), 4) << name.toStdString();
        // Only the tint, at varying coverage.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Faint pixels are skipped because colours stored multiplied by their alpha lose
                // precision as the alpha falls. Blue alone is compared, with a little room for
                // rounding.
                if (qAlpha(p) > 200) {
                    ASSERT_LE(std::abs(qBlue(p) - 0xE0), 3) << name.toStdString();
                }
            }
    }
}

TEST(Symbols, WhiteMarksAreCutOutOfFilledSymbols) {
    // The centre of the check mark in its filled circle shows through.
    const QImage image = Symbols::pixmap("checkmark.circle.fill", QSize(48, 48), Qt::black).toImage();
    EXPECT_EQ(qAlpha(image.pixel(1, 24)), 0);       // outside the circle
    EXPECT_EQ(qAlpha(image.pixel(24, 8)), 255);     // inside the circle
    EXPECT_LT(qAlpha(image.pixel(21, 30)), 64);     // on the check
}

TEST(Symbols, PixmapsCarryTheirDevicePixelRatio) {
    // The size is given in logical pixels: 14 at a ratio of 2 makes a pixmap of 28 by 28.
    const QPixmap pixmap = Symbols::pixmap("plus", QSize(14, 14), Qt::black, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(28, 28));
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
}

#ifdef QT_NO_DEBUG
// Built only where QT_NO_DEBUG is defined, the mode in which Q_ASSERT does nothing. The same
// unknown name is asked for twice, and the second request must not log again.
TEST(Symbols, AnUnknownNameGivesAnEmptyPixmapAndOneWarning) {
    test::LogCapture log;
    EXPECT_TRUE(Symbols::pixmap("no.such.symbol", QSize(16, 16), Qt::black).isNull());
    EXPECT_TRUE(Symbols::pixmap("no.such.symbol", QSize(16, 16), Qt::black).isNull());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, QtWarningMsg);
}
#endif

} // namespace
