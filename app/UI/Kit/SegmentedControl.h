#pragma once
// A row of mutually exclusive segments (checkable tool buttons in an exclusive
// button group) on a rounded track; the selected segment is raised. It can
// show no selection at all.

#include <QWidget>

#include <optional>

class QButtonGroup;
class QToolButton;

namespace tavrelo::app {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    std::optional<int> selectedIndex() const;
    /// Shows `index` selected, or none; emits nothing.
    void setSelectedIndex(std::optional<int> index);
    QToolButton* segment(int index) const;
    int count() const;

Q_SIGNALS:
    /// A click selected another segment (never for setSelectedIndex()).
    void selectionChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QButtonGroup* group_;
    int lastEmitted_ = -1; ///< the selection the last signal or setter left
};

} // namespace tavrelo::app
