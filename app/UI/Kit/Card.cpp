/*
 * Builds a panel that stacks a title over optional content.
 */
#include "UI/Kit/Card.h"

#include "UI/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {

Card::Card(const QString& title, QWidget* content, QWidget* parent)
    : FloatingPanelFrame(12, parent), title_(new QLabel(title, this)), content_(content) {
    title_->setFont(Theme::font(12, QFont::DemiBold));
    Theme::useSecondaryText(title_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14); // inside the shadow margins
    layout->setSpacing(10);
    layout->addWidget(title_, 0, Qt::AlignLeft);
    // Content may be null, which leaves the title alone. Adding it to the layout makes the card
    // its parent, so the card deletes it.
    if (content_) layout->addWidget(content_, 0, Qt::AlignLeft);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

} // namespace tavrelo::app
