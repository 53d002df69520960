/*
 * Paints the list's column titles and cells by hand from model roles. Text and icons start from
 * one shared content rectangle, which keeps titles and cells in line. For a done row one layout
 * function places the pieces both for painting and for the tooltip lookup, so the hover area
 * follows the drawn icon. Painting a converting row starts a single timer; each tick advances the
 * shared angle, asks the visible converting rows to repaint and stops the timer when it finds
 * none.
 */
#include "Converter/Views/ConverterDelegates.h"

#include "Converter/ConverterModel.h"
#include "Converter/Views/ConverterTableModel.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/Spinner.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTextLayout>
#include <QTimerEvent>
#include <QToolTip>

namespace tavrelo::app {

namespace {

using Kind = ConverterModel::RowStatus::Kind;
constexpr int iconSize = 14;

QFont bodyFont() {
    return Theme::font(TextStyle::body);
}

void drawSymbol(QPainter& painter, const QString& name, const QRect& box, const QColor& color) {
    // The pixmap is requested at the painter's device pixel ratio, so it stays sharp on a
    // high-density screen.
    painter.drawPixmap(box, Symbols::pixmap(name, box.size(), color, painter.device()->devicePixelRatioF()));
}

QRect iconBox(const QRect& content, int left) {
    // QRect::center rounds down and the + 1 makes up for it: in a cell 24 high from top 0 the
    // centre is 11, so the box starts at 11 - 7 + 1 = 5 and leaves 5 pixels above and below.
    return {left, content.center().y() - iconSize / 2 + 1, iconSize, iconSize};
}

/// Up to `maxLines` lines of `text` wrapped to `width`, the last elided.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where the text breaks, so it must be set before the line's length is
        // read.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what fits, so that
        // elidedText has something to cut. With maxLines 2 the first line is added below and the
        // second here; simplified also turns line breaks in the remainder into spaces.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

/// The pieces of a done cell, laid out left to right from `content`.
struct DoneLayout {
    // percent and warning stay null when the row has none; paint and toolTipAt test for that.
    QRect check, size, percent, warning;
};

DoneLayout layoutDone(const QRect& content, const QModelIndex& index) {
    const QFontMetrics metrics(bodyFont());
    DoneLayout out;
    // With content starting at 3 and a size text 50 wide, the check stands at 3, the size at 21
    // and the percent at 75; without a percent the warning moves up to 75. Widths are measured in
    // the body font, so paint must draw with that same font.
    int x = content.left();
    out.check = iconBox(content, x);
    x += iconSize + 4;
    const int sizeWidth = metrics.horizontalAdvance(index.data(ConverterTableModel::outputSizeRole).toString());
    out.size = QRect(x, content.top(), sizeWidth, content.height());
    x += sizeWidth + 4;
    const QString percent = index.data(ConverterTableModel::percentRole).toString();
    if (!percent.isEmpty()) {
        const int w = metrics.horizontalAdvance(percent);
        out.percent = QRect(x, content.top(), w, content.height());
        x += w + 4;
    }
    if (!index.data(ConverterTableModel::warningsRole).toString().isEmpty()) out.warning = iconBox(content, x);
    return out;
}

QRect contentRect(const QRect& cell) {
    return cell.adjusted(cellPadding, 0, -cellPadding, 0);
}

void paintBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    if (option.state & QStyle::State_Selected) {
        QColor fill = Theme::accent();
        fill.setAlphaF(0.22f);
        painter->fillRect(option.rect, fill);
    }
}

} // namespace

void ListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    if (!isEnabled()) option.state &= ~QStyle::State_Enabled;
    // The style draws a rule after every section but the last.
    const int visual = visualIndex(logicalIndex);
    const int last = count() - 1 - hiddenSectionCount();
    if (count() - hiddenSectionCount() == 1)
        option.position = QStyleOptionHeader::OnlyOneSection;
    else if (visual == 0)
        option.position = QStyleOptionHeader::Beginning;
    else if (visual == last)
        option.position = QStyleOptionHeader::End;
    else
        option.position = QStyleOptionHeader::Middle;
    painter->save();
    // CE_HeaderSection draws the background and the rule but no label, so the title is drawn
    // separately below.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QRect text = contentRect(rect);
    const QString title = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->setFont(font());
    style()->drawItemText(painter, text, int(Qt::AlignLeft | Qt::AlignVCenter), option.palette, isEnabled(),
                          fontMetrics().elidedText(title, Qt::ElideRight, text.width()), QPalette::ButtonText);
    painter->restore();
}

void TextCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintBackground(painter, option);
    painter->save();
    const QRect content = contentRect(option.rect);
    const QFont body = bodyFont();
    painter->setFont(body);
    painter->setPen(Theme::primaryText());
    painter->drawText(
        content, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(body).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, content.width()));
    painter->restore();
}

void NameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintBackground(painter, option);
    painter->save();
    const QRect content = contentRect(option.rect);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString directory = index.data(ConverterTableModel::relativeDirectoryRole).toString();
    const QFont body = bodyFont();
    const QFontMetrics bodyMetrics(body);
    painter->setFont(body);
    painter->setPen(Theme::primaryText());
    if (directory.isEmpty()) {
        // Eliding in the middle keeps the start of the name and its extension in view.
        painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeft,
                          bodyMetrics.elidedText(name, Qt::ElideMiddle, content.width()));
    } else {
        const QFont caption = Theme::font(TextStyle::caption);
        const QFontMetrics captionMetrics(caption);
        // Both lines and the 1-pixel gap are centred as one block: heights 16 and 13 make 30,
        // which in a cell 40 high starts 5 from the top.
        const int total = bodyMetrics.height() + 1 + captionMetrics.height();
        const int top = content.top() + (content.height() - total) / 2;
        painter->drawText(QRect(content.left(), top, content.width(), bodyMetrics.height()),
                          Qt::AlignVCenter | Qt::AlignLeft,
                          bodyMetrics.elidedText(name, Qt::ElideMiddle, content.width()));
        painter->setFont(caption);
        painter->setPen(Theme::secondaryText());
        painter->drawText(
            QRect(content.left(), top + bodyMetrics.height() + 1, content.width(), captionMetrics.height()),
            Qt::AlignVCenter | Qt::AlignLeft, captionMetrics.elidedText(directory, Qt::ElideRight, content.width()));
    }
    painter->restore();
}

// Spinners show this fixed angle until the first tick, and keep it when animations are off from
// the start.
RowStatusDelegate::RowStatusDelegate(QTableView* view)
    : QStyledItemDelegate(view), view_(view), angle_(Spinner::fixedAngle) {}

void RowStatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintBackground(painter, option);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect content = contentRect(option.rect);
    const QFont body = bodyFont();
    const QFontMetrics metrics(body);
    painter->setFont(body);
    const auto kind = Kind(index.data(ConverterTableModel::statusKindRole).toInt());
    const QString text = index.data(Qt::DisplayRole).toString();
    switch (kind) {
    case Kind::pending:
    case Kind::cancelled:
        painter->setPen(Theme::secondaryText());
        painter->drawText(content, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(text, Qt::ElideRight, content.width()));
        break;
    case Kind::converting: {
        const QRect spinner(content.left(), content.center().y() - 7, 16, 16);
        Spinner::paint(*painter, spinner, angle_);
        painter->setPen(Theme::primaryText());
        const QRect label = content.adjusted(16 + 6, 0, 0, 0);
        painter->drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                          metrics.elidedText(text, Qt::ElideRight, label.width()));
        // Painting starts the timer, since a converting row that comes into view is painted
        // anyway. The active check keeps repeated paints from restarting the interval and so
        // delaying the next tick. paint is const, while the timer needs a non-const receiver,
        // hence the cast.
        if (Animations::enabled() && !timer_.isActive())
            timer_.start(Spinner::frameInterval, const_cast<RowStatusDelegate*>(this));
        break;
    }
    case Kind::done: {
        const DoneLayout layout = layoutDone(content, index);
        drawSymbol(*painter, QStringLiteral("checkmark.circle.fill"), layout.check, Theme::green());
        painter->setPen(Theme::primaryText());
        painter->drawText(layout.size, Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(ConverterTableModel::outputSizeRole).toString());
        if (!layout.percent.isNull()) {
            painter->setPen(Theme::secondaryText());
            painter->drawText(layout.percent, Qt::AlignVCenter | Qt::AlignLeft,
                              index.data(ConverterTableModel::percentRole).toString());
        }
        if (!layout.warning.isNull())
            drawSymbol(*painter, QStringLiteral("exclamationmark.triangle"), layout.warning, Theme::orange());
        break;
    }
    case Kind::failed: {
        drawSymbol(*painter, QStringLiteral("xmark.octagon.fill"), iconBox(content, content.left()), Theme::red());
        const QRect label = content.adjusted(iconSize + 6, 0, 0, 0);
        const QStringList lines = wrapped(text, body, label.width(), 2);
        const int lineHeight = metrics.height();
        // The lines are centred as a block: in a label 40 high with lines of 16, two lines start 4
        // down and a single one 12 down.
        int y = label.top() + (label.height() - lineHeight * int(lines.size())) / 2;
        painter->setPen(Theme::primaryText());
        for (const QString& line : lines) {
            painter->drawText(QRect(label.left(), y, label.width(), lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                              line);
            y += lineHeight;
        }
        break;
    }
    }
    painter->restore();
}

QRect RowStatusDelegate::warningRect(const QRect& cell, const QModelIndex& index) const {
    // A triangle is drawn for done rows alone, so other states give an empty rectangle and
    // toolTipAt falls back to the row's own tooltip.
    if (Kind(index.data(ConverterTableModel::statusKindRole).toInt()) != Kind::done) return {};
    return layoutDone(contentRect(cell), index).warning;
}

QString RowStatusDelegate::toolTipAt(const QRect& cell, const QPoint& pos, const QModelIndex& index) const {
    const QRect warning = warningRect(cell, index);
    // The hover area is 18 by 22 around the 14 by 14 icon, which makes it easier to hit.
    if (!warning.isNull() && warning.adjusted(-2, -4, 2, 4).contains(pos))
        return index.data(ConverterTableModel::warningsRole).toString();
    return index.data(Qt::ToolTipRole).toString();
}

bool RowStatusDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The event position and option.rect are both in viewport coordinates, so they compare
    // directly. Returning true even for an empty text ends the event here, and the base class
    // shows no tooltip of its own.
    const QString tip = toolTipAt(option.rect, event->pos(), index);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

void RowStatusDelegate::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return QStyledItemDelegate::timerEvent(event);
    angle_ = Spinner::nextAngle(angle_);
    bool any = false;
    if (view_ && view_->isVisible() && view_->model()) {
        // Only the rows on screen: a status cell off screen is painted when it scrolls in.
        const int first = view_->rowAt(0);
        int last = view_->rowAt(view_->viewport()->height() - 1);
        // rowAt gives -1 below the last row: with 5 rows of 24 in a viewport 300 high nothing lies
        // at 299, so last becomes 4. In an empty list first is -1 too and the loop does not run.
        if (last < 0) last = view_->model()->rowCount() - 1;
        for (int row = std::max(first, 0); first >= 0 && row <= last; ++row) {
            const QModelIndex index = view_->model()->index(row, ConverterTableModel::result);
            if (Kind(index.data(ConverterTableModel::statusKindRole).toInt()) != Kind::converting) continue;
            any = true;
            view_->update(index);
        }
    }
    // This also ends the ticking for a hidden or destroyed view and for converting rows scrolled
    // out of sight; the next paint of a converting row starts the timer again.
    if (!any) timer_.stop();
}

} // namespace tavrelo::app
