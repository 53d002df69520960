#pragma once
// A square icon button: `size` wide and `size` − 2 high, a symbol (or a short
// text) at 14 pixels, on a radius-7 fill: the selection colour while active,
// the hover colour while enabled and hovered or pressed, nothing otherwise.
// The icon is the primary colour, at 0.72 (0.28 disabled) unless active.

#include "UI/Kit/HoverButton.h"

namespace tavrelo::app {

class IconButton : public HoverButton {
    Q_OBJECT
public:
    explicit IconButton(const QString& symbol, int size = 30, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    bool isActive() const { return active_; }
    void setActive(bool active);
    int buttonSize() const { return size_; }

    QSize sizeHint() const override { return {size_, size_ - 2}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int size_;
    bool active_ = false;
};

} // namespace tavrelo::app
