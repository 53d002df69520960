#pragma once
// The General tab: start at login, the task bar and tray icons, and updates.
//
// The task bar switch hands the wanted activation policy over at once, but
// only for a change the user makes while the page is shown: the page keeps
// the showInDock it last saw and sets the policy when the preference differs
// from it (opening the page never changes the policy). The tray switch is
// disabled while the task bar icon is off, when the model keeps it on.

#include "Settings/SettingsPage.h"

namespace tavrelo {
class LoginItemModel;
class PreferencesModel;
} // namespace tavrelo

class QLabel;

namespace tavrelo::app {

class ActivationPolicy;
class LoginItemControls;
class SaveErrorLine;
class SystemSettingsPanes;
class TrailingSwitchRow;
class UpdateController;
class UpdateSettingsCard;

class GeneralSettingsView : public SettingsPage {
    Q_OBJECT
public:
    GeneralSettingsView(PreferencesModel& preferences, LoginItemModel& loginItem, ActivationPolicy& policy,
                        UpdateController& updates, SystemSettingsPanes& panes, QWidget* parent = nullptr);

    /// What the settings window runs when the page comes on screen.
    void shown();
    void refresh();

    LoginItemControls* loginControls() const { return login_; }
    TrailingSwitchRow* dockSwitch() const { return dock_; }
    TrailingSwitchRow* traySwitch() const { return tray_; }
    QLabel* trayCaption() const { return caption_; }
    UpdateSettingsCard* updateCard() const { return updateCard_; }
    SaveErrorLine* saveError() const { return saveError_; }

private:
    PreferencesModel& preferences_;
    LoginItemModel& loginItem_;
    ActivationPolicy& policy_;
    LoginItemControls* login_;
    TrailingSwitchRow* dock_;
    TrailingSwitchRow* tray_;
    QLabel* caption_;
    UpdateSettingsCard* updateCard_;
    SaveErrorLine* saveError_;
    bool lastSeenShowInDock_;
};

} // namespace tavrelo::app
