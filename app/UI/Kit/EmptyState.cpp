/*
 * Centres a symbol, a title and an optional description between two equal stretches. setAction()
 * later slips a button in above the lower stretch, so the group stays centred.
 */
#include "UI/Kit/EmptyState.h"

#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrelo::app {

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(symbol, 48, [] { return Theme::secondaryText(); }, this)),
      title_(new QLabel(title, this)),
      description_(new QLabel(description, this)) {
    title_->setFont(Theme::font(15, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    description_->setFont(Theme::font(TextStyle::body));
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    description_->setMaximumWidth(320);
    description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Theme::useSecondaryText(description_);
    // Hidden when empty, so it takes no room in the layout.
    description_->setVisible(!description.isEmpty());
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    // Wrapped text takes the width it is given (up to its maximum), centred.
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->addStretch(0);
    descriptionRow->addWidget(description_, 1);
    descriptionRow->addStretch(0);
    layout->addLayout(descriptionRow);
    layout->addStretch(1);
}

PillButton* EmptyState::setAction(const QString& title, const QString& symbol, bool prominent) {
    // A second call returns the first button and ignores its arguments.
    if (action_) return action_;
    action_ = new PillButton(title, symbol, prominent, this);
    // The cast holds only while the constructor installs a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The last item is the lower stretch, so count() - 1 inserts just before it. From the
    // constructor's six items, the gap lands at index 5, the button at 6, and the stretch ends up
    // at 7.
    layout->insertSpacing(layout->count() - 1, 6);
    layout->insertWidget(layout->count() - 1, action_, 0, Qt::AlignHCenter);
    return action_;
}

} // namespace tavrelo::app
