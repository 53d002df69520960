/*
 * Shows a line of text and an install button while the update controller reports an update ready
 * to install, and hides otherwise. The controller owns the state: its stateChanged signal makes
 * refresh read it again, and the button just asks the controller to install.
 */
#include "Editor/Views/UpdateBanner.h"

#include "Platform/Updates/UpdateController.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>

namespace tavrelo::app {

UpdateBanner::UpdateBanner(UpdateController& updates, QWidget* parent)
    : FloatingPanelFrame(10, parent), updates_(updates), label_(new ElidedLabel({}, this)),
      button_(new PillButton(Wording::text("Install and Relaunch"), {}, true, this)) {
    auto* layout = new QHBoxLayout(this);
    // The pill button's shadow margins are taken off, so its visible shape, not its shadow, keeps
    // the distances: with a 3-pixel shadow at the top, the layout margin is 5 and the pill still
    // sits 8 down.
    layout->setContentsMargins(12, 8 - PillButton::shadowMargins().top(), 12 - PillButton::shadowMargins().right(),
                               8 - PillButton::shadowMargins().bottom());
    layout->setSpacing(10);
    // Decoration: the text says it all.
    auto* symbol = new SymbolView(QStringLiteral("arrow.down.circle.fill"), 15, [] { return Theme::accent(); }, this);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    label_->setElideMode(Qt::ElideRight);
    // An ignored width lets the layout squeeze the label however long its text is, while the
    // button stays fixed.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label_->setMinimumWidth(label_->minimumSizeHint().width());
    layout->addWidget(label_, 1, Qt::AlignVCenter);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    setAccessibleName(Wording::text("Install and Relaunch"));
    connect(button_, &PillButton::clicked, this, [this] { updates_.install(); });
    connect(&updates_, &UpdateController::stateChanged, this, &UpdateBanner::refresh);
    refresh();
}

void UpdateBanner::refresh() {
    const UpdateState& state = updates_.state();
    const bool ready = state.kind() == UpdateState::Kind::readyToInstall;
    label_->setText(ready ? UpdateController::readyText(state) : QString());
    setAccessibleName(ready ? UpdateController::readyText(state) : QString());
    // Showing a widget that has no parent would open it as a window of its own, so without one it
    // is only ever hidden here.
    if (!ready || parentWidget()) setVisible(ready);
}

} // namespace tavrelo::app
