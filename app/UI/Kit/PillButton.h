#pragma once
// A rounded pill button, 28 high with 11 pixels on each side of its label
// (PillLabel). Prominent: white on the accent colour, no border, also when
// hovered. Normal: primary text on the panel colour (raised while hovered)
// with a hairline border. The whole button is drawn at 0.45 when disabled
// (pressed or not), else at 0.8 while pressed. Its small shadow is kept
// inside the widget, in shadowMargins() around pillRect().

#include "UI/Kit/HoverButton.h"

namespace tavrelo::app {

class PillButton : public HoverButton {
    Q_OBJECT
public:
    static QMargins shadowMargins() { return {2, 1, 2, 3}; }

    PillButton(const QString& title, const QString& symbol = {}, bool prominent = false, QWidget* parent = nullptr);

    bool isProminent() const { return prominent_; }
    void setProminent(bool prominent);
    QString symbol() const { return symbol_; }
    QRect pillRect() const { return rect().marginsRemoved(shadowMargins()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPill(class QPainter& painter) const;

    QString symbol_;
    bool prominent_;
};

} // namespace tavrelo::app
