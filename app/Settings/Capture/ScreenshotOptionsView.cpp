/*
 * Shows the screenshot tool's settings and lets the user hide the thumbnail, direct screenshots
 * into the watched folder, or put earlier values back. Clicks become controller calls, and the
 * controller's and preferences' signals return to refresh(), which sets the switch, the location
 * text and the visible buttons from what is stored now. What a control may do depends on the tool:
 * refresh() asks canChange() for each setting it offers.
 */
#include "Settings/Capture/ScreenshotOptionsView.h"

#include "Capture/CaptureController.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Formatters.h"
#include "UI/Kit/Hairline.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "Settings/Capture/OptionLabel.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

// What these settings are, said where they are shown: the found screenshot
// tool's own (which Tavrelo sets, or only reads when the tool saves to a fixed
// folder, which the Folders card says beside that folder), or Tavrelo's own
// record when it knows no tool.
QString settingsCaption(const ScreenshotSystemSettings& settings) {
    const QString tool = QString::fromStdString(settings.toolName());
    if (tool.isEmpty()) return Wording::text("Screenshot settings caption");
    if (settings.isReadOnly())
        return Wording::text("Tavrelo can read %@'s settings but not change them.", {tool});
    // The sentence names the tool twice, so the name is passed once for each placeholder.
    return Wording::text("These are %@'s own settings: Tavrelo reads them and, when you ask, sets %@ to save into "
                         "the watched folder.",
                         {tool, tool});
}

} // namespace

ScreenshotOptionsView::ScreenshotOptionsView(CaptureController& controller, PreferencesModel& preferences,
                                             bool settingsInMemory, QWidget* parent)
    : QWidget(parent), controller_(controller), preferences_(preferences),
      caption_(captionLabel(settingsCaption(controller.systemSettings()), this)),
      inMemory_(new NoteLine({}, TextStyle::caption, NoteLine::orange, this)),
      saveHere_(new PillButton(Wording::text("Save Here"), {}, true, this)),
      done_(new SymbolView(QStringLiteral("checkmark.circle.fill"), 18, [] { return Theme::green(); }, this)),
      restoreDivider_(Hairline::settingsRule(this)), restoreRow_(new QWidget(this)),
      restore_(new PillButton(Wording::text("Restore macOS Settings"), {}, false, restoreRow_)) {
    inMemory_->setText(
        Wording::text("Tavrelo found no configuration folder, so these settings last only until it quits."));
    // Decided once, when the view is built; refresh() does not touch this note.
    inMemory_->setVisible(settingsInMemory);

    auto* instantLabel = new OptionLabel(
        Wording::text("Open the editor instantly"),
        Wording::text("Hides the macOS floating thumbnail, which delays each screenshot by about 5 seconds."), this);
    instantEditor_ = new TrailingSwitchRow(instantLabel, Wording::text("Open the editor instantly"), this);

    auto* locationRow = new QHBoxLayout;
    locationRow->setContentsMargins(0, 10, 0, 10);
    locationRow->setSpacing(12);
    auto* locationLabel = new OptionLabel(Wording::text("Save screenshots to the watched folder"), {}, this);
    // The label owns this caption. It starts empty, and refresh() fills it through this pointer.
    locationDetail_ = locationLabel->detail();
    locationRow->addWidget(locationLabel, 1);
    done_->setAccessibleName(Wording::text("Done"));
    // The check mark and the button stand side by side in the layout, but refresh() shows exactly
    // one of them.
    locationRow->addWidget(done_, 0, Qt::AlignVCenter);
    locationRow->addWidget(saveHere_, 0, Qt::AlignVCenter);

    // The row is a widget and not a bare layout, so its text and button can be hidden together.
    auto* restoreLayout = new QHBoxLayout(restoreRow_);
    restoreLayout->setContentsMargins(0, 10, 0, 10);
    restoreLayout->setSpacing(12);
    restoreLayout->addWidget(
        captionLabel(Wording::text("Tavrelo changed these macOS settings. You can put back the values you had before."),
                     restoreRow_),
        1);
    restoreLayout->addWidget(restore_, 0, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The caption's words are chosen in the constructor from the settings at that moment, and
    // refresh() leaves them alone.
    layout->addWidget(caption_);
    layout->addSpacing(4);
    layout->addWidget(inMemory_);
    layout->addSpacing(6);
    layout->addWidget(instantEditor_);
    layout->addSpacing(10);
    layout->addWidget(Hairline::settingsRule(this));
    layout->addLayout(locationRow);
    // The rule is not part of the row, so refresh() must hide both, or a line would be left with
    // nothing beneath it.
    layout->addWidget(restoreDivider_);
    layout->addWidget(restoreRow_);

    connect(instantEditor_, &TrailingSwitchRow::clicked, this, [this](bool on) {
        // The switch on hides the thumbnail; what was kept is shown afterwards.
        controller_.setShowsFloatingThumbnail(!on);
        // Does not wait for the signal: if the setting stayed as it was and none came, the switch
        // would remain where the click put it.
        refresh();
    });
    connect(saveHere_, &PillButton::clicked, this, [this] { controller_.saveSystemScreenshotsToWatchedFolder(); });
    connect(restore_, &PillButton::clicked, this, [this] { controller_.restoreSystemSettings(); });
    connect(&controller_, &CaptureController::systemLocationChanged, this, &ScreenshotOptionsView::refresh);
    connect(&controller_, &CaptureController::showsFloatingThumbnailChanged, this, &ScreenshotOptionsView::refresh);
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &ScreenshotOptionsView::refresh);
    refresh();
}

// The target is checked first, because a folder means nothing when screenshots go to the clipboard
// and make no file. Otherwise the text names the folder and says whether it is the watched one.
QString ScreenshotOptionsView::locationDetailText() const {
    const ScreenshotLocation& location = controller_.systemLocation();
    if (!location.target.createsFile())
        return Wording::text("macOS is sending screenshots to the clipboard, so Tavrelo can't see them.");
    const QString name = Formatters::displayName(QFile::decodeName(QByteArray::fromStdString(location.folder)));
    if (controller_.systemSavesToWatchedFolder()) return Wording::text("macOS saves screenshots in “%@”.", {name});
    return Wording::text("macOS saves screenshots in “%@”, not in the watched folder.", {name});
}

// Sets everything from the models on each call and keeps nothing between calls, so it can run for
// any signal, in any order and more than once.
void ScreenshotOptionsView::refresh() {
    // The switch is the reverse of the setting: a shown thumbnail means the switch is off.
    instantEditor_->setChecked(!controller_.showsFloatingThumbnail());
    locationDetail_->setText(locationDetailText());
    // Read once, so the check mark and the button cannot disagree.
    const bool saved = controller_.systemSavesToWatchedFolder();
    done_->setVisible(saved);
    saveHere_->setVisible(!saved);
    // Only what the tool lets Tavrelo change can be switched or saved: a tool
    // with a fixed folder takes no location, and one without the thumbnail
    // setting would read its switch back unchanged.
    const ScreenshotSystemSettings& settings = controller_.systemSettings();
    instantEditor_->setEnabled(settings.canChange(screenshot_keys::thumbnail));
    // Saving needs both a watched folder to save to and a tool whose location can be changed. If
    // either is missing the button stays visible but disabled, provided the location is not
    // already the watched folder.
    saveHere_->setEnabled(preferences_.preferences().sourceFolder.has_value() &&
                          settings.canChange(screenshot_keys::location));
    // The restore row follows the backup held in the preferences, so it comes and goes with
    // preferencesChanged.
    const bool backup = preferences_.preferences().systemScreenshotBackup.has_value();
    restoreDivider_->setVisible(backup);
    restoreRow_->setVisible(backup);
}

} // namespace tavrelo::app
