/*
 * Shows whether the app opens at login and lets the user change it. The state stays in the model:
 * a click goes to it, and refresh() reads the result back into the switch, the approval row and
 * the error line. The model's two signals lead to the same refresh(), so a change made elsewhere
 * arrives by the same path. Being shown by the program makes the model look at the system again.
 */
#include "Settings/LoginItemControls.h"

#include "Platform/SystemSettingsPanes.h"
#include "System/LoginItemModel.h"
#include "UI/Kit/PillButton.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsPage.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tavrelo::app {

// Members are initialised in the header's order, so approval_ exists when approvalButton_ takes it
// as its parent. Keep that order.
LoginItemControls::LoginItemControls(LoginItemModel& model, SystemSettingsPanes& panes, QWidget* parent)
    : QWidget(parent), model_(model), switch_(new TrailingSwitchRow(Wording::text("Open Tavrelo at login"), this)),
      approval_(new QWidget(this)),
      approvalButton_(new PillButton(Wording::text("Open Login Items Settings"), {}, false, approval_)),
      error_(new RedCaption(this)) {
    auto* layout = SettingsPage::column(this, 6);
    layout->addWidget(switch_);

    auto* hint = new QLabel(Wording::text("Approve Tavrelo in System Settings › General › Login Items."), approval_);
    hint->setFont(Theme::font(TextStyle::caption));
    hint->setWordWrap(true);
    Theme::useSecondaryText(hint);
    auto* approvalLayout = new QHBoxLayout(approval_);
    approvalLayout->setContentsMargins(0, 0, 0, 0);
    approvalLayout->addWidget(hint, 1, Qt::AlignVCenter);
    approvalLayout->addWidget(approvalButton_, 0, Qt::AlignVCenter);
    layout->addWidget(approval_);
    layout->addWidget(error_);

    connect(switch_, &TrailingSwitchRow::clicked, this, [this](bool checked) {
        model_.setEnabled(checked);
        refresh(); // also when the model changed nothing it reports
    });
    // panes is captured by reference and not kept as a member, so it must outlive these controls.
    connect(approvalButton_, &PillButton::clicked, this,
            [&panes] { panes.open(SystemSettingsPanes::Pane::loginItems); });
    connect(&model_, &LoginItemModel::statusChanged, this, &LoginItemControls::refresh);
    connect(&model_, &LoginItemModel::lastErrorDescriptionChanged, this, &LoginItemControls::refresh);
    // The signals only tell of later changes; this fills in the state the model already has.
    refresh();
}

void LoginItemControls::refresh() {
    switch_->setChecked(model_.isOn());
    approval_->setHidden(model_.status() != LoginItemStatus::requiresApproval);
    const auto& error = model_.lastErrorDescription();
    error_->setText(error ? Wording::text("Couldn't turn it on: %@. Make sure Tavrelo is in the Applications folder.",
                                          {QString::fromStdString(*error)})
                          : QString());
    error_->setHidden(!error);
}

void LoginItemControls::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as after minimising, and asks nothing
    // of the model.
    if (!event->spontaneous()) model_.refresh();
}

} // namespace tavrelo::app
