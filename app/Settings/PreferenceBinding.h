#pragma once
// Binds a control to one field of the preferences: the control shows the
// model's value, and a user's choice goes through PreferencesModel::update().
// After every write the control is set again from the model, changed or not,
// because the model may normalise the value back (the tray icon stays on while
// the task bar icon is off) and then emits nothing. Bound controls also follow
// preferencesChanged, so a field that another write normalised shows its kept
// value. Re-syncs run under QSignalBlocker; writes come only from clicked and
// activated, which setChecked and setCurrentIndex never emit.
//
// Combo items carry the value as item data, and group buttons as their id,
// both as static_cast<int>(value).

#include "Preferences/PreferencesModel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>

namespace tavrelo::app {

class TrailingSwitchRow;

namespace PreferenceBinding {

namespace detail {

/// Runs `sync` now and on each preferencesChanged while `control` lives.
template <class Sync> void follow(QObject* control, PreferencesModel& model, Sync sync) {
    sync();
    QObject::connect(&model, &PreferencesModel::preferencesChanged, control, sync);
}

/// Writes `value` into `field`, then runs `sync` whatever the model kept.
template <class T, class Sync>
void write(const QPointer<PreferencesModel>& model, T AppPreferences::*field, T value, const Sync& sync) {
    if (!model) return;
    model->update([&](AppPreferences& p) { p.*field = value; });
    sync();
}

} // namespace detail

void bindSwitch(TrailingSwitchRow& row, PreferencesModel& model, bool AppPreferences::*field);

template <class T> void bindChoice(QComboBox& combo, PreferencesModel& model, T AppPreferences::*field) {
    const QPointer<PreferencesModel> guarded(&model);
    QComboBox* control = &combo;
    auto sync = [guarded, control, field] {
        if (!guarded) return;
        const QSignalBlocker blocker(control);
        control->setCurrentIndex(control->findData(static_cast<int>(guarded->preferences().*field)));
    };
    detail::follow(control, model, sync);
    QObject::connect(control, &QComboBox::activated, control, [guarded, control, field, sync](int index) {
        const QVariant data = control->itemData(index);
        if (!data.isValid()) return sync();
        detail::write(guarded, field, static_cast<T>(data.toInt()), sync);
    });
}

template <class T> void bindChoice(QButtonGroup& group, PreferencesModel& model, T AppPreferences::*field) {
    const QPointer<PreferencesModel> guarded(&model);
    QButtonGroup* control = &group;
    auto sync = [guarded, control, field] {
        if (!guarded) return;
        const int id = static_cast<int>(guarded->preferences().*field);
        for (QAbstractButton* button : control->buttons()) {
            const QSignalBlocker blocker(button);
            button->setChecked(control->id(button) == id);
        }
    };
    detail::follow(control, model, sync);
    QObject::connect(control, &QButtonGroup::idClicked, control, [guarded, field, sync](int id) {
        detail::write(guarded, field, static_cast<T>(id), sync);
    });
}

} // namespace PreferenceBinding
} // namespace tavrelo::app
