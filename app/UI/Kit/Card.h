#pragma once
// A titled panel: the title (12 pixels semibold, secondary) over the content,
// 10 apart, 14 pixels of padding, on the floating-panel look of radius 12.
// It takes the full width it is given.

#include "UI/Kit/FloatingPanelFrame.h"

class QLabel;

namespace tavrelo::app {

class Card : public FloatingPanelFrame {
    Q_OBJECT
public:
    Card(const QString& title, QWidget* content, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QWidget* content() const { return content_; }

private:
    QLabel* title_;
    QWidget* content_;
};

} // namespace tavrelo::app
