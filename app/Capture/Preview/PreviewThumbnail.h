#pragma once
// The thumbnail of a floating preview: a flat button showing the image fitted
// into its rectangle, rounded (8) with a hairline border. A press released
// without moving as far as QApplication::startDragDistance() is a click;
// moving further drags the capture file itself (its URL, copy only), unless
// the file has gone, in which case nothing is dragged.

#include <QAbstractButton>
#include <QImage>
#include <QPoint>

#include <memory>
#include <optional>

class QMimeData;

namespace tavrelo::app {

class PreviewThumbnail : public QAbstractButton {
    Q_OBJECT
public:
    PreviewThumbnail(QImage image, QString imagePath, QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    QString imagePath() const { return imagePath_; }

    /// What a drag of `path` offers: the file's URL (text/uri-list); nothing
    /// when it is not a regular file any more.
    static std::unique_ptr<QMimeData> dragData(const QString& path);

Q_SIGNALS:
    /// A drag was started (after dragData() gave something).
    void dragStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage image_;
    QString imagePath_;
    std::optional<QPoint> pressedAt_;
};

} // namespace tavrelo::app
