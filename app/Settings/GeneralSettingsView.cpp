/*
 * Puts together the startup, icon and update settings and keeps the two icon switches consistent.
 * The switches are bound to the preferences, and each preferencesChanged leads to refresh(), which
 * adjusts the tray switch and its caption and may set the activation policy.
 */
#include "Settings/GeneralSettingsView.h"

#include "UI/ActivationPolicy.h"
#include "Preferences/PreferencesModel.h"
#include "System/LoginItemModel.h"
#include "UI/Kit/Card.h"
#include "Settings/LoginItemControls.h"
#include "Settings/PreferenceBinding.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/TrailingSwitchRow.h"
#include "Settings/UpdateSettingsCard.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {

GeneralSettingsView::GeneralSettingsView(PreferencesModel& preferences, LoginItemModel& loginItem,
                                         ActivationPolicy& policy, UpdateController& updates,
                                         SystemSettingsPanes& panes, QWidget* parent)
    : SettingsPage(parent), preferences_(preferences), loginItem_(loginItem), policy_(policy),
      login_(new LoginItemControls(loginItem, panes)),
      lastSeenShowInDock_(preferences.preferences().showInDock) {
    add(card(Wording::text("Startup"), login_));

    auto* icons = new QWidget;
    // The qualified name is needed: the local variable hides the function of the same name.
    auto* column = SettingsPage::column(icons, 8);
    dock_ = new TrailingSwitchRow(Wording::text("Show icon in Dock"), icons);
    tray_ = new TrailingSwitchRow(Wording::text("Show icon in menu bar"), icons);
    caption_ = new QLabel(Wording::text("The menu bar icon stays visible while the Dock icon is hidden."), icons);
    caption_->setFont(Theme::font(TextStyle::caption));
    caption_->setWordWrap(true);
    Theme::useSecondaryText(caption_);
    column->addWidget(dock_);
    column->addWidget(tray_);
    column->addWidget(caption_);
    PreferenceBinding::bindSwitch(*dock_, preferences_, &AppPreferences::showInDock);
    PreferenceBinding::bindSwitch(*tray_, preferences_, &AppPreferences::showMenuBarIcon);
    add(card(Wording::text("Icons"), icons));

    updateCard_ = new UpdateSettingsCard(updates);
    add(updateCard_);
    saveError_ = new SaveErrorLine(preferences_);
    add(saveError_);

    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &GeneralSettingsView::refresh);
    refresh();
}

// Takes the present value as the starting point, so only later changes count, and has the login
// item refreshed for each showing.
void GeneralSettingsView::shown() {
    lastSeenShowInDock_ = preferences_.preferences().showInDock;
    loginItem_.refresh();
}

void GeneralSettingsView::refresh() {
    const bool showInDock = preferences_.preferences().showInDock;
    tray_->setEnabled(showInDock);
    caption_->setHidden(showInDock);
    // For example, turning the Dock icon off on the visible page sets accessory once; a later
    // change to another preference finds both values equal and sets nothing.
    if (showInDock != lastSeenShowInDock_ && isVisible())
        policy_.set(showInDock ? ActivationPolicy::Kind::regular : ActivationPolicy::Kind::accessory);
    // Also recorded while the page is hidden, so a change made then is not applied late by the
    // next refresh.
    lastSeenShowInDock_ = showInDock;
}

} // namespace tavrelo::app
