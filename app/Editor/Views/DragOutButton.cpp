/*
 * Turns a press and a move of the pointer into a drag of the edited image. The move that goes far
 * enough uses up pressedAt_ and starts drag(), a coroutine that waits for the model's file, builds
 * the QDrag and hands it to runDrag_. pressedAt_ tells whether a drag may still start, held_
 * whether the button is down once the file is ready.
 */
#include "Editor/Views/DragOutButton.h"

#include "Editor/EditorModel.h"
#include "UI/Wording.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tavrelo::app {

DragOutButton::DragOutButton(EditorModel& model, QWidget* parent, Beep beep, RunDrag runDrag)
    : PillButton(tr("Drag"), QStringLiteral("hand.draw"), false, parent), model_(model),
      beep_(beep ? std::move(beep) : Beep([] { QApplication::beep(); })),
      runDrag_(runDrag ? std::move(runDrag) : RunDrag([](QDrag& drag) { drag.exec(Qt::CopyAction); })) {
    setToolTip(Wording::text("Drag this into another app (Slack, Mail, Finder…) to drop the edited image there"));
    setAccessibleName(tr("Drag the edited image"));
    connect(&model_, &EditorModel::selectedIDChanged, this, &DragOutButton::refresh);
    connect(&model_, &EditorModel::loadStateChanged, this, &DragOutButton::refresh);
    connect(&model_, &EditorModel::sessionChanged, this, &DragOutButton::refresh);
    refresh();
}

void DragOutButton::refresh() {
    const bool enabled = model_.currentSession() != nullptr;
    setEnabled(enabled);
    if (enabled)
        setCursor(Qt::OpenHandCursor);
    else
        unsetCursor();
    // A press from before the session went away must not start a drag when another one arrives.
    if (!enabled) pressedAt_.reset();
}

// The pill keeps its resting look under the pointer and while pressed.
void DragOutButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
}
void DragOutButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
}

// The base class is not called, so a mouse press and release send no clicked().
void DragOutButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
        held_ = true;
    }
    event->accept();
}

void DragOutButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_.reset();
        held_ = false;
    }
    event->accept();
}

void DragOutButton::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!isEnabled() || !pressedAt_) return;
    // Horizontal and vertical travel are added: with a distance of 10, a move of 6 across and 4
    // down starts the drag.
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // One press starts one drag at the most.
    pressedAt_.reset();
    (void)drag();
}

QCoro::Task<void> DragOutButton::drag() {
    // The button can be destroyed during the wait, so no member is touched before this is checked.
    QPointer<DragOutButton> self(this);
    const std::optional<std::string> path = co_await model_.dragFileURL();
    if (!self) co_return;
    if (!path) {
        beep_();
        co_return;
    }
    // Let go while the file was being made: nothing to drag with.
    if (!held_) co_return;
    QDrag* prepared = prepareDrag(QString::fromStdString(*path));
    runDrag_(*prepared);
}

QDrag* DragOutButton::prepareDrag(const QString& path) {
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(path)});
    QImage image;
    QFile file(path);
    // A file that can't be read still gives a drag, with the URL alone and no picture.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        mime->setData(QStringLiteral("image/png"), bytes);
        image.loadFromData(bytes, "PNG");
    }
    auto* result = new QDrag(this);
    result->setMimeData(mime);
    if (!image.isNull()) {
        const int longer = std::max(image.width(), image.height());
        // A 1000 × 500 image gets the scale 0.18 and becomes 180 × 90. At 1000 × 2 the height
        // rounds to 0 and is raised to 1, as an empty size would give no pixmap.
        const double scale = longer <= 1 ? 1.0 : std::min(1.0, double(dragImageSide) / longer);
        const QSize size(std::max(1, int(std::lround(image.width() * scale))),
                         std::max(1, int(std::lround(image.height() * scale))));
        const QPixmap pixmap = QPixmap::fromImage(
            size == image.size() ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        result->setPixmap(pixmap);
        result->setHotSpot(QPoint(pixmap.width() / 2, pixmap.height() / 2));
    }
    return result;
}

} // namespace tavrelo::app
