#pragma once
// A self-painted button that knows whether the pointer is over it (from its
// enter and leave events, so a synthetic QEnterEvent shows the hover state).

#include <QAbstractButton>

namespace tavrelo::app {

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;
    bool isHovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

} // namespace tavrelo::app
