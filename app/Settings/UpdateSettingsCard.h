#pragma once
// UpdateSettingsCard: the "Updates" card of the General page. Without an
// updater it is one line (the version, and that updates are unavailable);
// otherwise the automatic-updates switch, the version (with the last check)
// or the update that is ready, "Check Now" or "Install and Relaunch", and
// what the updater sends where. Built again whenever the controller's
// state, automatic-updates flag or last check changes.

#include "UI/Kit/Card.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tavrelo::app {

class ElidedLabel;
class PillButton;
class TrailingSwitchRow;
class UpdateController;

class UpdateSettingsCard : public Card {
    Q_OBJECT
public:
    explicit UpdateSettingsCard(UpdateController& updates, QWidget* parent = nullptr);

    /// The host the explanation names (CMake's TAVRELO_UPDATE_HOST).
    static QString updateHost();

    /// The card's content as built for the current state.
    QWidget* body() const { return body_; }
    /// Null while the updater is unavailable.
    TrailingSwitchRow* automaticSwitch() const { return switch_; }
    PillButton* button() const { return button_; }

    void refresh();

private:
    UpdateController& updates_;
    QVBoxLayout* bodyLayout_;
    QWidget* body_ = nullptr;
    TrailingSwitchRow* switch_ = nullptr;
    PillButton* button_ = nullptr;
};

} // namespace tavrelo::app
