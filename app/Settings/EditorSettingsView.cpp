/*
 * Builds the editor's settings page from two pickers, each tied to one field of the preferences.
 * The pickers are created and filled first, then bound, then placed in cards; after that the
 * bindings carry the choices and this class has no further work. The last line on the page is for
 * errors in saving.
 */
#include "Settings/EditorSettingsView.h"

#include "Preferences/PreferencesModel.h"
#include "UI/Kit/Card.h"
#include "Settings/PreferenceBinding.h"
#include "Settings/SaveErrorLine.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

// The combo box has no parent yet; the row it is placed in takes it over. The fixed policy keeps a
// layout from stretching it beyond the width of its contents.
QComboBox* picker(const QString& title) {
    auto* combo = new QComboBox;
    combo->setAccessibleName(title);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return combo;
}

} // namespace

// Returns the untranslated text, so callers pass it through Wording::text. A value outside the
// enumeration gives an empty title.
const char* EditorSettingsView::title(ReturnKeyAction action) {
    switch (action) {
    case ReturnKeyAction::copyAndHide: return "Copy result and hide editor";
    case ReturnKeyAction::copyOnly: return "Copy result";
    case ReturnKeyAction::doNothing: return "Do nothing";
    }
    return "";
}

EditorSettingsView::EditorSettingsView(PreferencesModel& preferences, QWidget* parent)
    : SettingsPage(parent), tabLimit_(picker(Wording::text("Maximum recent tabs"))),
      returnKey_(picker(Wording::text("Return key"))) {
    // Each item carries its enum value as an int beside the text, so a choice does not depend on
    // the wording or the position. Filling comes before binding because the first item added to an
    // empty combo box becomes current and signals a change nobody made.
    for (RecentTabLimit limit : allRecentTabLimits)
        tabLimit_->addItem(Wording::text("%lld", {rawValue(limit)}), static_cast<int>(limit));
    for (ReturnKeyAction action : allCases<ReturnKeyAction>())
        returnKey_->addItem(Wording::text(title(action)), static_cast<int>(action));
    PreferenceBinding::bindChoice(*tabLimit_, preferences, &AppPreferences::recentTabLimit);
    PreferenceBinding::bindChoice(*returnKey_, preferences, &AppPreferences::returnKeyAction);

    auto* tabs = new QWidget;
    auto* tabsColumn = column(tabs, 8);
    tabsColumn->addWidget(trailingRow(Wording::text("Maximum recent tabs"), tabLimit_));
    auto* note = new QLabel(Wording::text("Lowering the limit only closes tabs; screenshot files and annotation drafts "
                                          "are never deleted."));
    note->setFont(Theme::font(TextStyle::caption));
    note->setWordWrap(true);
    Theme::useSecondaryText(note);
    tabsColumn->addWidget(note);
    add(card(Wording::text("Tabs"), tabs));
    add(card(Wording::text("Keyboard"), trailingRow(Wording::text("Return key"), returnKey_)));
    saveError_ = new SaveErrorLine(preferences);
    add(saveError_);
}

} // namespace tavrelo::app
