#pragma once
// The label of a capture settings row: a title over a secondary caption.

#include <QWidget>

class QLabel;

namespace tavrelo::app {

/// A title over a secondary detail that wraps, for the label of a switch or
/// a button row. It asks for a wide line, so a row's stretch does not squeeze
/// it into a narrow column while there is room.
class OptionLabel : public QWidget {
    Q_OBJECT
public:
    OptionLabel(const QString& title, const QString& detail, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* detail() const { return detail_; }
    QSize sizeHint() const override;

private:
    QLabel* title_;
    QLabel* detail_;
};

} // namespace tavrelo::app
