#pragma once
// The Editor tab: how many recent captures the editor keeps as tabs, and
// what Return does in the editor. Both pickers keep their natural width at
// the trailing edge and store a new choice at once.

#include "Models/PreferenceEnums.h"
#include "Settings/SettingsPage.h"

class QComboBox;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class SaveErrorLine;

class EditorSettingsView : public SettingsPage {
    Q_OBJECT
public:
    explicit EditorSettingsView(PreferencesModel& preferences, QWidget* parent = nullptr);

    /// The title of a Return key choice (before Wording).
    static const char* title(ReturnKeyAction action);

    QComboBox* tabLimit() const { return tabLimit_; }
    QComboBox* returnKey() const { return returnKey_; }
    SaveErrorLine* saveError() const { return saveError_; }

private:
    QComboBox* tabLimit_;
    QComboBox* returnKey_;
    SaveErrorLine* saveError_;
};

} // namespace tavrelo::app
