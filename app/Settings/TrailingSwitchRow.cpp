/*
 * Lays out a label and a switch as one row and passes the switch's clicks on as its own signal.
 * Both constructors end in the one that takes a widget.
 */
#include "Settings/TrailingSwitchRow.h"

#include "UI/Kit/SwitchButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace tavrelo::app {

TrailingSwitchRow::TrailingSwitchRow(const QString& text, QWidget* parent)
    : TrailingSwitchRow(new QLabel(text), text, parent) {}

TrailingSwitchRow::TrailingSwitchRow(QWidget* label, const QString& accessibleName, QWidget* parent)
    : QWidget(parent), label_(label), switch_(new SwitchButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The layout gives the label this row as its parent, so the row owns a label handed in by the
    // caller.
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    layout->addSpacing(12);
    layout->addStretch(1);
    layout->addWidget(switch_, 0, Qt::AlignVCenter);
    switch_->setAccessibleName(accessibleName);
    // A label that isn't a QLabel has no buddy; the accessible name still covers it.
    if (auto* text = textLabel()) text->setBuddy(switch_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(switch_, &SwitchButton::clicked, this, &TrailingSwitchRow::clicked);
}

QLabel* TrailingSwitchRow::textLabel() const { return qobject_cast<QLabel*>(label_); }

bool TrailingSwitchRow::isChecked() const { return switch_->isChecked(); }

void TrailingSwitchRow::setChecked(bool on) {
    // Keeps the switch silent while it is set, so showing a value can't be taken for a user's
    // choice.
    const QSignalBlocker blocker(switch_);
    switch_->setChecked(on);
}

} // namespace tavrelo::app
