#pragma once
// A 1 × 18 hairline in the border colour with 4 pixels of room on each side.

#include <QWidget>

namespace tavrelo::app {

class ToolbarSeparator : public QWidget {
    Q_OBJECT
public:
    explicit ToolbarSeparator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {9, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tavrelo::app
