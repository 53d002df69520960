/*
 * Paints a capture's thumbnail and tells a click from a drag. A left press stores its position in
 * pressedAt_, and mouse moves are measured against it. Below the drag distance the press stays
 * with QAbstractButton, which reports the click; beyond it the position is dropped and the file's
 * URL is offered through QDrag. The file is looked up when the drag begins, not when the thumbnail
 * is made.
 */
#include "Capture/Preview/PreviewThumbnail.h"

#include "Capture/Preview/PreviewLayout.h"
#include "UI/Theme.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace tavrelo::app {
namespace {
constexpr qreal radius = 8;
}

PreviewThumbnail::PreviewThumbnail(QImage image, QString imagePath, QWidget* parent)
    : QAbstractButton(parent), image_(std::move(image)), imagePath_(std::move(imagePath)) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

std::unique_ptr<QMimeData> PreviewThumbnail::dragData(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) return nullptr;
    auto data = std::make_unique<QMimeData>();
    // The path is made absolute because a file URL built from a relative one would not locate the
    // file for another application.
    data->setUrls({QUrl::fromLocalFile(file.absoluteFilePath())});
    return data;
}

void PreviewThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The slot is clipped, not the image: every preview's thumbnail area has
    // the same rounded, outlined shape, and a portrait or a panorama sits
    // centred in it.
    const QRectF slot = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(slot, radius, radius);
    painter.save();
    painter.setClipPath(shape);
    painter.drawImage(PreviewLayout::fittedImage(image_.size(), slot), image_);
    painter.restore();
    painter.setPen(QPen(Theme::color(ThemeColor::border), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1-pixel pen on whole pixels inside the widget, and the radius
    // shrinks by the same half, so the outer edge keeps the radius of 8.
    painter.drawRoundedRect(slot.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

void PreviewThumbnail::mousePressEvent(QMouseEvent* event) {
    // A click leaves this value set; the button test in mouseMoveEvent() keeps it from starting a
    // drag later.
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void PreviewThumbnail::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // Manhattan distance: with a drag distance of 10, a move of (6, 3) is still a click and (6, 4)
    // starts the drag.
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // From here on the press is a drag: its release is no click.
    pressedAt_.reset();
    setDown(false);
    std::unique_ptr<QMimeData> data = dragData(imagePath_);
    if (!data) return;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the data, hence the release().
    drag->setMimeData(data.release());
    if (!image_.isNull())
        drag->setPixmap(QPixmap::fromImage(image_.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Emitted before exec(), which does not return until the drag has ended.
    Q_EMIT dragStarted();
    drag->exec(Qt::CopyAction);
}

} // namespace tavrelo::app
