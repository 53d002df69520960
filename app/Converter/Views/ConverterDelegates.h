#pragma once
// The painted cells of the file list. Cells are painted, not widgets, so a
// list of 10,000 rows costs what its visible rows cost.
//
// Every cell's text starts `cellPadding` in from the cell's left edge, and
// ListHeader draws each column's title at that same inset, so a title stands
// exactly over its column's text.
//
// TextCellDelegate: one line of text (Format, Size).
//
// NameDelegate: the file name on one line, elided in the middle, and under it,
// for a file found in a folder, its relative directory in the caption font.
//
// RowStatusDelegate: the Result cell by status: "Pending"; a spinner and
// "Converting…"; a check mark, the written size, the percent and, with
// warnings, a triangle; a failure's icon and message on two lines at most;
// "Cancelled". Its tooltips: the warnings over the triangle, else the
// written name of a done row, the whole message of a failed one. The
// spinners share one timer that repaints only the visible converting cells.

#include <QBasicTimer>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>

class QTableView;

namespace tavrelo::app {

/// How far a cell's text, and its column's title, start from the cell's left edge.
inline constexpr int cellPadding = 3;

/// The list's column titles: the style's section background and rules, the
/// title at the cells' inset.
class ListHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ListHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

class TextCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class NameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class RowStatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowStatusDelegate(QTableView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    /// Where a done row's triangle is painted in a cell at `cell` (empty
    /// without warnings).
    QRect warningRect(const QRect& cell, const QModelIndex& index) const;
    /// The text a tooltip at `pos` (in the cell's coordinates) shows.
    QString toolTipAt(const QRect& cell, const QPoint& pos, const QModelIndex& index) const;
    bool isAnimating() const { return timer_.isActive(); }
    int angle() const { return angle_; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QPointer<QTableView> view_;
    mutable QBasicTimer timer_;
    int angle_;
};

} // namespace tavrelo::app
