#pragma once
// The label of pill buttons: an optional symbol at 11.5 pixels, 5 pixels of
// space, and the title at 12.5 pixels semibold. Never elided or squeezed: its
// minimum size is its size hint.

#include <QWidget>

namespace tavrelo::app {

class PillLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ title WRITE setTitle)
public:
    PillLabel(const QString& title, const QString& symbol = {}, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString symbol() const { return symbol_; }
    void setTitle(const QString& title);

    QSize sizeHint() const override { return measure(title_, symbol_); }
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// The size of a label with this title and symbol.
    static QSize measure(const QString& title, const QString& symbol);
    /// Draws the label centred in `rect` in one colour.
    static void paint(class QPainter& painter, const QRect& rect, const QString& title, const QString& symbol,
                      const QColor& color, qreal dpr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QString symbol_;
};

} // namespace tavrelo::app
