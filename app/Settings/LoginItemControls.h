#pragma once
// The "Open Tavrelo at login" switch, with the approval hint while the system
// waits for the user's approval and the red line of the last failed change.
// The switch shows LoginItemModel::isOn(): after a click it is set again from
// the model, so a refused change leaves it as the system has it. The model
// is asked again each time the controls are shown by the program, as the
// entry may have changed outside Tavrelo. The General page and the
// onboarding window use it.

#include <QWidget>

namespace tavrelo {
class LoginItemModel;
}

namespace tavrelo::app {

class PillButton;
class RedCaption;
class SystemSettingsPanes;
class TrailingSwitchRow;

class LoginItemControls : public QWidget {
    Q_OBJECT
public:
    LoginItemControls(LoginItemModel& model, SystemSettingsPanes& panes, QWidget* parent = nullptr);

    /// Shows the model's state.
    void refresh();

    TrailingSwitchRow* switchRow() const { return switch_; }
    QWidget* approvalRow() const { return approval_; }
    PillButton* approvalButton() const { return approvalButton_; }
    RedCaption* errorLine() const { return error_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    LoginItemModel& model_;
    TrailingSwitchRow* switch_;
    QWidget* approval_;
    PillButton* approvalButton_;
    RedCaption* error_;
};

} // namespace tavrelo::app
