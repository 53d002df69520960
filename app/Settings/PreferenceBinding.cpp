/*
 * Ties a switch row to one boolean preference, with sync carrying the model's value to the row and
 * clicks carrying the user's choice back.
 */
#include "Settings/PreferenceBinding.h"

#include "Settings/TrailingSwitchRow.h"

namespace tavrelo::app::PreferenceBinding {

void bindSwitch(TrailingSwitchRow& row, PreferencesModel& model, bool AppPreferences::*field) {
    // Guarded because the row's click handler may outlast the model.
    const QPointer<PreferencesModel> guarded(&model);
    TrailingSwitchRow* control = &row;
    auto sync = [guarded, control, field] {
        if (guarded) control->setChecked(guarded->preferences().*field);
    };
    detail::follow(control, model, sync);
    QObject::connect(control, &TrailingSwitchRow::clicked, control,
                     [guarded, field, sync](bool checked) { detail::write(guarded, field, checked, sync); });
}

} // namespace tavrelo::app::PreferenceBinding
