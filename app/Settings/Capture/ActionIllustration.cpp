/*
 * Turns a capture action into a small drawing in two steps. actionIllustrationGeometry works out
 * the rectangles from the action and a size alone, with the origin at (0, 0);
 * paintActionIllustration calls it, moves the painter to the target area and fills those shapes,
 * mostly in theme colours. Both functions switch over the same enum, so a new action needs a
 * branch in each. The ActionIllustration widget only passes its own rect on, and a widget with a
 * painter of its own can call the paint function directly.
 */
#include "Settings/Capture/ActionIllustration.h"

#include "UI/Kit/ShadowCache.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tavrelo::app {
namespace {

constexpr qreal titleBarHeight = 9;
constexpr qreal dotSide = 4;
constexpr qreal dotSpacing = 2.5;
constexpr qreal titleBarPadding = 4;
constexpr qreal bannerPadding = 5;
constexpr qreal bannerSpacing = 4;
constexpr qreal lineHeight = 3;
constexpr qreal lineSpacing = 2;

QRectF centredIn(const QRectF& area, QSizeF size) {
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// The small lifted shapes of the drawings cast the same soft shadow.
ShadowStyle smallShadow(qreal radius, qreal opacity) {
    // Adding 0.5 before the cut to int rounds the alpha to the nearest step: an opacity of 0.15
    // gives 38.25 + 0.5 and ends as 38.
    return ShadowStyle{radius, 3, QPointF(0, 1), QColor(0, 0, 0, int(opacity * 255 + 0.5))};
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

void strokeEllipse(QPainter& painter, const QRectF& rect, const QColor& color, qreal width) {
    painter.setPen(QPen(color, width));
    // In the editor drawing the painter still holds the last dot's green brush at this point,
    // which would fill the ellipse if it were not cleared.
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on the outline it follows, so moving each side in by half the width keeps
    // the whole stroke inside rect.
    const qreal inset = width / 2;
    painter.drawEllipse(rect.adjusted(inset, inset, -inset, -inset));
}

} // namespace

QColor actionIllustrationOrange() { return QColor(0xF5, 0x4F, 0x2F); }

ActionIllustrationGeometry actionIllustrationGeometry(CaptureAction action, QSizeF size) {
    const qreal W = size.width();
    const qreal H = size.height();
    ActionIllustrationGeometry g;
    g.background = QRectF(QPointF(0, 0), size);
    switch (action) {
    case CaptureAction::openEditor: {
        g.window = QRectF(0.14 * W, 0.14 * H, 0.72 * W, 0.72 * H);
        qreal x = g.window.left() + titleBarPadding;
        const qreal dotTop = g.window.top() + (titleBarHeight - dotSide) / 2;
        for (QRectF& dot : g.windowDots) {
            dot = QRectF(x, dotTop, dotSide, dotSide);
            // Each step is 4 + 2.5 = 6.5, so the dots start 4, 10.5 and 17 from the window's left
            // edge.
            x += dotSide + dotSpacing;
        }
        const QRectF content = g.window.adjusted(0, titleBarHeight, 0, 0);
        g.windowScreenshot = content.adjusted(4, 4, -4, -4);
        // Centred below the title bar first, then pushed right and down. In an area of 200 by 70
        // the ellipse is 44 by 12.6 and moves by 16 and 2.8.
        g.annotation = centredIn(content, QSizeF(0.22 * W, 0.18 * H)).translated(0.08 * W, 0.04 * H);
        break;
    }
    case CaptureAction::floatingPreview: {
        const qreal w = 0.32 * W;
        const qreal h = 0.36 * H;
        g.thumbnail = QRectF(0.62 * W, 0.54 * H, w, h);
        g.thumbnailImage = g.thumbnail.adjusted(3, 3, -3, -3);
        g.thumbnailMark = centredIn(g.thumbnailImage, QSizeF(0.4 * w, 0.3 * h));
        break;
    }
    case CaptureAction::notification: {
        g.banner = QRectF(0.5 * W, 0.1 * H, 0.46 * W, 0.26 * H);
        const qreal icon = 0.16 * H;
        const qreal centreY = g.banner.center().y();
        g.bannerIcon = QRectF(g.banner.left() + bannerPadding, centreY - icon / 2, icon, icon);
        // The two bars and their gap are 2 * 3 + 2 = 8 high, so the block starts 4 above the
        // banner's centre and lines up with the icon.
        const qreal linesTop = centreY - (2 * lineHeight + lineSpacing) / 2;
        const qreal linesLeft = g.bannerIcon.right() + bannerSpacing;
        g.bannerLine1 = QRectF(linesLeft, linesTop, 0.22 * W, lineHeight);
        g.bannerLine2 = QRectF(linesLeft, linesTop + lineHeight + lineSpacing, 0.16 * W, lineHeight);
        break;
    }
    case CaptureAction::none: {
        // Taken from the height alone, so the box stays square however wide the area is.
        const qreal side = 0.34 * H;
        g.tray = centredIn(g.background, QSizeF(side, side));
        break;
    }
    }
    return g;
}

void paintActionIllustration(QPainter& painter, CaptureAction action, const QRectF& area, const QColor& orange) {
    const ActionIllustrationGeometry g = actionIllustrationGeometry(action, area.size());
    // ActionCard goes on drawing with the same painter, so the translation, pen and brush set
    // below must be undone by the restore at the end.
    painter.save();
    painter.translate(area.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor accent = Theme::accent();
    const QColor raised = Theme::color(ThemeColor::raised);
    QLinearGradient gradient(g.background.topLeft(), g.background.bottomLeft());
    gradient.setColorAt(0, withAlpha(accent, 0.10));
    gradient.setColorAt(1, withAlpha(accent, 0.22));
    QPainterPath background;
    background.addRoundedRect(g.background, 7, 7);
    painter.fillPath(background, gradient);
    painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a unit of inset puts the 1 wide line fully inside the area, and the radius drops from 7
    // to 6.5 to stay concentric with the fill.
    painter.drawRoundedRect(g.background.adjusted(0.5, 0.5, -0.5, -0.5), 6.5, 6.5);

    switch (action) {
    case CaptureAction::openEditor: {
        paintShadow(painter, g.window, smallShadow(5, 0.15));
        fillRounded(painter, g.window, 5, raised);
        const QColor dots[] = {Theme::red(), QColor(0xFF, 0xCC, 0x00), Theme::green()};
        // The colours are matched to the dots by index, so dots needs at least as many entries as
        // windowDots, now three.
        for (std::size_t i = 0; i < g.windowDots.size(); ++i) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(dots[i], 0.8));
            painter.drawEllipse(g.windowDots[i]);
        }
        fillRounded(painter, g.windowScreenshot, 2, Qt::white);
        strokeEllipse(painter, g.annotation, orange, 2);
        break;
    }
    case CaptureAction::floatingPreview:
        paintShadow(painter, g.thumbnail, smallShadow(6, 0.2));
        fillRounded(painter, g.thumbnail, 6, raised);
        fillRounded(painter, g.thumbnailImage, 4, Qt::white);
        strokeEllipse(painter, g.thumbnailMark, orange, 1.5);
        break;
    case CaptureAction::notification: {
        paintShadow(painter, g.banner, smallShadow(5, 0.15));
        fillRounded(painter, g.banner, 5, raised);
        fillRounded(painter, g.bannerIcon, 2, withAlpha(accent, 0.6));
        const QColor primary = Theme::primaryText();
        fillRounded(painter, g.bannerLine1, lineHeight / 2, withAlpha(primary, 0.5));
        fillRounded(painter, g.bannerLine2, lineHeight / 2, withAlpha(primary, 0.25));
        break;
    }
    case CaptureAction::none: {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // The pixmap size has to be whole numbers while the box need not be: at a height of 70 the
        // side is 23.8 and becomes 24.
        const QSize side(qRound(g.tray.width()), qRound(g.tray.height()));
        painter.drawPixmap(g.tray.topLeft(), Symbols::pixmap(QStringLiteral("tray.full"), side,
                                                             withAlpha(accent, 0.7), dpr));
        break;
    }
    }
    painter.restore();
}

ActionIllustration::ActionIllustration(CaptureAction action, QWidget* parent) : QWidget(parent), action_(action) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintActionIllustration(painter, action_, QRectF(rect()));
}

} // namespace tavrelo::app
