/*
 * Stacks the items of a settings page from the top and evens out the gaps between panels with
 * shadows and plain widgets. The layout ends in a stretch, and add() puts each item just before
 * it. Margins and gaps are worked out from the new item and last_, so items have to be added in
 * their visible order.
 */
#include "Settings/SettingsPage.h"

#include "UI/Kit/Card.h"
#include "UI/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

constexpr int padding = 16;
constexpr int spacing = 12;

QMargins shadowOf(const QWidget* widget) {
    return qobject_cast<const FloatingPanelFrame*>(widget) ? FloatingPanelFrame::shadowMargins() : QMargins();
}

} // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    // Left and right as the panels need them; other items are inset to match.
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    // A panel's own shadow margin makes up the rest of the 16 pixels, so its visible edge sits at
    // the padding.
    layout_->setContentsMargins(padding - shadow.left(), padding, padding - shadow.right(), padding);
    layout_->setSpacing(0);
    layout_->addStretch(1);
}

void SettingsPage::add(QWidget* widget) {
    const QMargins shadow = shadowOf(widget);
    // The panels' shadow margins count as padding and as spacing.
    QMargins margins = layout_->contentsMargins();
    // Only the first item sets the top margin, while the bottom one is set again on each call
    // because the new item is now the last.
    if (!last_) margins.setTop(qMax(0, padding - shadow.top()));
    margins.setBottom(qMax(0, padding - shadow.bottom()));
    layout_->setContentsMargins(margins);
    if (last_) {
        // With shadows of 5 below the last item and 3 above this one, 12 - 5 - 3 leaves 4 to
        // insert. Shadows that add up to 12 or more leave nothing to insert.
        const int gap = spacing - shadowOf(last_).bottom() - shadow.top();
        if (gap > 0) layout_->insertSpacing(layout_->count() - 1, gap);
    }
    if (shadow.isNull()) {
        const QMargins panel = FloatingPanelFrame::shadowMargins();
        // Replaces the widget's own contents margins, top and bottom included, so a caller's
        // earlier ones are lost.
        widget->setContentsMargins(panel.left(), 0, panel.right(), 0);
    }
    layout_->insertWidget(layout_->count() - 1, widget); // before the stretch
    last_ = widget;
}

Card* SettingsPage::card(const QString& title, QWidget* content) {
    auto* card = new Card(title, content);
    card->layout()->setAlignment(content, Qt::Alignment()); // the full width, for the trailing switches
    return card;
}

QWidget* SettingsPage::trailingRow(const QString& text, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(text, row), 0, Qt::AlignVCenter);
    layout->addSpacing(12);
    layout->addStretch(1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QVBoxLayout* SettingsPage::column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void SettingsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::canvas));
}

} // namespace tavrelo::app
