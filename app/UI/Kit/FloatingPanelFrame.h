#pragma once
// The floating-panel look: a rounded panel-coloured surface with a hairline
// border and a soft shadow. A widget cannot paint outside itself, so the
// shadow lives inside the frame's geometry, in margins (12, 8, 12, 16) around
// panelRect(); the same margins are the frame's contents margins, so a layout
// set on the frame places its children on the panel. Layouts that put a frame
// next to others take these margins off their spacing.

#include <QWidget>

namespace tavrelo::app {

class FloatingPanelFrame : public QWidget {
    Q_OBJECT
public:
    static QMargins shadowMargins() { return {12, 8, 12, 16}; }

    explicit FloatingPanelFrame(qreal radius = 12, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    /// The panel itself, without the shadow margins.
    QRect panelRect() const;

    /// Paints the floating-panel look of a panel at `panel` (shadow, fill, border).
    static void paintPanel(class QPainter& painter, const QRectF& panel, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
};

} // namespace tavrelo::app
