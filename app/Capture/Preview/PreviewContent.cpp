/*
 * Draws the body of a preview panel and arranges the thumbnail above a row of three buttons. The
 * image height is fixed once from the thumbnail's size, and both sizeHint() and place() work from
 * it. Clicks and hovering leave as signals, and nothing is closed, copied or opened here.
 */
#include "Capture/Preview/PreviewContent.h"

#include "Capture/Preview/PreviewLayout.h"
#include "Capture/Preview/PreviewThumbnail.h"
#include "UI/Kit/PillButton.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrelo::app {
namespace {

constexpr qreal panelRadius = 14;
/// The regular material: the panel colour, nearly opaque.
constexpr qreal materialAlpha = 0.96;

/// A pill's widget rectangle for a pill drawn at `pill` (the widget keeps its
/// shadow around the pill).
QRect pillWidgetRect(const QRect& pill) {
    // With a shadow margin of 4 on each side, say, a pill at x 20 and 60 wide needs a widget at x
    // 16 and 68 wide.
    return pill.marginsAdded(PillButton::shadowMargins());
}

} // namespace

PreviewContent::PreviewContent(QImage thumbnail, QString imagePath, QWidget* parent)
    : QWidget(parent), imageHeight_(PreviewLayout::imageHeight(thumbnail.size())) {
    // paintEvent() fills only the rounded shape; without this attribute the corners outside it
    // would not be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);

    // The image can be moved away now because the initializer list has already read its size.
    thumbnail_ = new PreviewThumbnail(std::move(thumbnail), std::move(imagePath), this);
    thumbnail_->setToolTip(Wording::text("Click to edit, or drag into another app"));
    thumbnail_->setAccessibleName(Wording::text("Edit screenshot"));
    connect(thumbnail_, &QAbstractButton::clicked, this, &PreviewContent::editRequested);

    edit_ = new PillButton(Wording::text("Edit"), QStringLiteral("pencil.tip.crop.circle"), true, this);
    connect(edit_, &QAbstractButton::clicked, this, &PreviewContent::editRequested);
    copy_ = new PillButton(Wording::text("Copy"), QStringLiteral("doc.on.doc"), false, this);
    connect(copy_, &QAbstractButton::clicked, this, &PreviewContent::copyRequested);
    close_ = new PillButton(QString(), QStringLiteral("xmark"), false, this);
    // This button has an icon but no text, so a screen reader needs the name from here.
    close_->setAccessibleName(Wording::text("Close"));
    connect(close_, &QAbstractButton::clicked, this, &PreviewContent::closeRequested);
    // A click on the panel must never take the keyboard from another window.
    for (QWidget* button : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(copy_), static_cast<QWidget*>(close_)})
        button->setFocusPolicy(Qt::NoFocus);

    resize(sizeHint());
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // placed directly here.
    place();
}

QSize PreviewContent::sizeHint() const {
    return PreviewLayout::panelSize(imageHeight_);
}

void PreviewContent::place() {
    using namespace PreviewLayout;
    const int left = padding;
    const int right = width() - padding;
    // Centred vertically: the content is padding + image + spacing + row + padding.
    const double top = (height() - (imageHeight_ + spacing + rowHeight)) / 2.0;
    // If the widget is 9 px taller than image, spacing and row together, top is 4.5 and rounds to
    // 5.
    const int imageTop = static_cast<int>(std::lround(top));
    thumbnail_->setGeometry(left, imageTop, right - left, static_cast<int>(std::lround(imageHeight_)));
    // Rounded from the exact sum so that rounding errors do not add up: top 4.5, image 100.5 and
    // spacing 8 give 113, while adding the rounded parts would give 114.
    const int rowTop = static_cast<int>(std::lround(top + imageHeight_ + spacing));

    // A pill's size hint includes its shadow. Taking that off lets the visible edges line up with
    // the thumbnail, and pillWidgetRect() adds it back for the widget.
    auto pillSize = [](const PillButton* pill) { return pill->sizeHint().shrunkBy(PillButton::shadowMargins()); };
    const QSize editPill = pillSize(edit_);
    const QSize copyPill = pillSize(copy_);
    const QSize closePill = pillSize(close_);
    edit_->setGeometry(pillWidgetRect(QRect(QPoint(left, rowTop), editPill)));
    copy_->setGeometry(pillWidgetRect(QRect(QPoint(left + editPill.width() + rowSpacing, rowTop), copyPill)));
    // Set from the right edge, so spare width falls between Copy and Close.
    close_->setGeometry(pillWidgetRect(QRect(QPoint(right - closePill.width(), rowTop), closePill)));
}

void PreviewContent::resizeEvent(QResizeEvent*) {
    place();
}

void PreviewContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(panel, panelRadius, panelRadius);
    QColor material = Theme::color(ThemeColor::panel);
    material.setAlphaF(materialAlpha);
    painter.fillPath(shape, material);
    // The border lies inside the shape: its path is inset by half the pen.
    painter.setPen(QPen(Theme::color(ThemeColor::border), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The radius shrinks by the same half pixel, from 14 to 13.5, so that the border's corners
    // keep the same centre as the filled ones.
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), panelRadius - 0.5, panelRadius - 0.5);
}

void PreviewContent::enterEvent(QEnterEvent* event) {
    // In Qt, moving onto a child widget is not a leave, so the panel still counts as hovered while
    // the pointer is over a button.
    Q_EMIT hoverChanged(true);
    QWidget::enterEvent(event);
}

void PreviewContent::leaveEvent(QEvent* event) {
    Q_EMIT hoverChanged(false);
    QWidget::leaveEvent(event);
}

} // namespace tavrelo::app
