// The Screenshots page of the settings window over a real capture controller
// (the test harness: scripted intake, screenshot settings in memory, a
// temporary home), in the states a user meets, and its parts: the capture
// action picker, the action illustrations and the system changes table.
#include "Target.h"

#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/NoteLine.h"
#include "Settings/Capture/ActionIllustration.h"
#include "Settings/Capture/CaptureActionPicker.h"
#include "Settings/Capture/CaptureBehaviorView.h"
#include "Settings/Capture/CaptureSettingsView.h"
#include "Settings/Capture/FolderSetupView.h"
#include "Settings/Capture/ScreenshotOptionsView.h"
#include "Settings/Capture/SystemChangesTable.h"
#include "Settings/Capture/TestCaptureRow.h"
#include "Settings/Capture/WatcherStatusView.h"
#include "UI/Theme.h"
#include "support/ScreenshotsPageWorld.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace {
namespace screenshots_page_targets {

using namespace tavrelo;
using namespace tavrelo::app;
namespace keys = screenshot_keys;

/// The page together with the world it runs in, which lives as long as the shot.
class PageShot : public QWidget {
public:
    // The hooks act at different moments: `before` ahead of the controller's start, `after` once
    // the page exists, and `focus` last, when the shot is prepared. Any of them may stay empty;
    // each call is guarded.
    struct Setup {
        std::function<void(test::ScreenshotsPageWorld&)> before; ///< before the page is made
        std::function<void(test::ScreenshotsPageWorld&, CaptureSettingsView&)> after;
        // Only passed on to the page. The world underneath is the same either way.
        bool inMemory = false;
        /// Scrolled into view in the shot.
        std::function<QWidget*(CaptureSettingsView&)> focus;
    };

    // Builds the state from the bottom up: world, default preferences, `before`, controller, page,
    // `after`. Hooks can override the defaults because they run later, and the page opens on a
    // watcher that has normally settled.
    explicit PageShot(const Setup& setup) : world_(std::make_unique<test::ScreenshotsPageWorld>()), setup_(setup) {
        auto& w = *world_;
        w.make();
        // Starts with an intake that refuses nothing. It has to precede `before`, or it would undo
        // the refusal that the permission target sets there.
        w.intake->refuse(std::nullopt);
        w.watchingPreferences(w.folder);
        if (setup.before) setup.before(w);
        w.controller->start();
        // Starting finishes asynchronously, so events are run until the status has moved on. If
        // that does not happen the message is printed and the shot continues with whatever state
        // there is.
        if (!test::runUntil([&] { return !w.controller->status().is(WatcherStatus::Kind::starting); }))
            std::fprintf(stderr, "tavui: the watcher did not settle\n");
        w.controller->refreshSystemState();
        page_ = new CaptureSettingsView(*w.controller, w.preferences, w.setCaptureAction(), w.panes, w.clipboard,
                                        setup.inMemory, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page_);
        // Only the width is fixed; the height is left open.
        setFixedWidth(600);
        if (setup.after) setup.after(w, *page_);
    }
    // The page was built over the world's controller, preferences and clipboard, so it has to go
    // first. Left to the defaults, the members would be destroyed before the QWidget base deletes
    // its children. Deleting the page here also takes it off the list of children, so it is not
    // deleted twice.
    ~PageShot() override {
        delete page_;
        world_.reset();
    }

    // Called from the target's prepare step and not from the constructor, since scrolling needs a
    // page that has been laid out. A null target leaves the page where it is; 40 is the vertical
    // margin kept around the widget.
    void scrollToFocus() {
        if (!setup_.focus) return;
        if (QWidget* target = setup_.focus(*page_)) page_->ensureWidgetVisible(target, 0, 40);
    }

private:
    std::unique_ptr<test::ScreenshotsPageWorld> world_;
    // A copy, because `focus` is still needed after the constructor has returned.
    Setup setup_;
    CaptureSettingsView* page_ = nullptr;
};

// Turns a Setup into a target. The build lambda holds its own copy of the setup, and each build
// creates a new world, so shots do not share preferences or files.
tavui::Target pageTarget(const char* description, PageShot::Setup setup) {
    return tavui::Target{
        .description = QString::fromUtf8(description),
        .build = [setup](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
            return std::make_unique<PageShot>(setup);
        },
        .prepare = [](QWidget& widget) { static_cast<PageShot&>(widget).scrollToFocus(); },
        .subject = {},
        .describe = {},
    };
}

// Runs events until the condition holds or the harness gives up. The result lets a caller skip
// steps that make sense only once the state is reached; callers that ignore it still leave a
// message on stderr.
bool waitFor(const std::function<bool()>& condition) {
    const bool met = test::runUntil(condition);
    if (!met) std::fprintf(stderr, "tavui: the state was not reached\n");
    return met;
}

// Leaves the controller with a warning from its last capture. Copying is switched on just for that
// capture, and keepInPlace is set afterwards, so the page shows the warning without the copy
// setting. The wait has to come before the second update, so that the capture is handled while
// copying is still on.
void sendWarningCapture(test::ScreenshotsPageWorld& w) {
    w.preferences.update([](AppPreferences& p) { p.originalHandling = OriginalHandling::copyToDestination; });
    if (w.sendShot("Screenshot 2026-12-17 at 09.41.12.png")) waitFor([&] { return w.controller->lastWarning().has_value(); });
    w.preferences.update([](AppPreferences& p) { p.originalHandling = OriginalHandling::keepInPlace; });
}

const tavui::Register page("settings.screenshots",
                           pageTarget("The Screenshots page: watching ~/shots, the settings at their defaults", {}));

const tavui::Register clipboard(
    "settings.screenshots.clipboard",
    pageTarget("Screenshots sent to the clipboard: the caption says so and Save Here shows",
               {.before = [](auto& w) { w.screenshotPreferences.values[keys::target] = std::string("clipboard"); }}));

// The Desktop path replaces the watched folder the constructor had set; watching such a general
// place is what brings up the suggestion.
const tavui::Register generic(
    "settings.screenshots.generic",
    pageTarget("Watching the desktop: the suggestion of a folder of their own",
               {.before = [](auto& w) { w.watchingPreferences(w.home + "/Desktop"); },
                .focus = [](CaptureSettingsView& p) -> QWidget* { return p.folderSetup()->suggestion(); }}));

const tavui::Register suggestionError(
    "settings.screenshots.suggestion-error",
    pageTarget("The suggested folder cannot be made (the pictures folder is a file)",
               {.before =
                    [](auto& w) {
                        // The Desktop has to be watched here too, because the button that `after`
                        // clicks belongs to the suggestion.
                        w.watchingPreferences(w.home + "/Desktop");
                        // Unlike remove_all, remove takes a directory only when it is empty and
                        // throws otherwise, so this relies on nothing having been put into
                        // Pictures.
                        std::filesystem::remove(w.home + "/Pictures");
                        // The path is relative to w.dir, so "home/Pictures" has to name the same
                        // place as the directory just removed.
                        w.dir.write("home/Pictures", "a file");
                    },
                .after = [](auto&, CaptureSettingsView& p) { p.folderSetup()->useDedicatedButton()->click(); },
                .focus = [](CaptureSettingsView& p) -> QWidget* { return p.folderSetup()->suggestionError(); }}));

const tavui::Register failures(
    "settings.screenshots.failures",
    pageTarget("Every failure line: the last capture's warning, the preferences and the screenshot settings not "
               "saved, the settings kept for this run only",
               {.after =
                    [](auto& w, CaptureSettingsView&) {
                        // This goes first because it updates the preferences twice itself; it has
                        // to be done before writing them is made to fail below.
                        sendWarningCapture(w);
                        // Marks the key as failing before the setter on the next line tries to
                        // write it, so that this write produces the error.
                        w.screenshotPreferences.failingKeys.insert(keys::thumbnail);
                        w.controller->setShowsFloatingThumbnail(false);
                        w.preferencesDomain->setWriteFailure(DefaultsWriteError{
                            DefaultsWriteError::Cause::notWritable, 30, "~/.config/tavrelo/tavrelo.json"});
                        // Any change would do: its purpose is to cause a write, which the failure
                        // set just above then turns into the "not saved" line.
                        w.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::ten; });
                    },
                .inMemory = true}));

// The refusal is in place before the controller starts, so the watcher meets it on its first
// attempt.
const tavui::Register permission(
    "settings.screenshots.permission",
    pageTarget("The watched folder cannot be read: Show in File Manager and Retry",
               {.before = [](auto& w) { w.intake->refuse(DirectoryScanError::permissionDenied); }}));

// Shared by the three test capture targets. The state is captured by value, since the Setup is
// used long after this call has returned. It is set in `after`, so the outcome appears without a
// real capture or a real wait.
PageShot::Setup testState(TestCaptureState state) {
    return {.after = [state](auto& w, CaptureSettingsView&) { w.controller->setTestCapture(state); },
            .focus = [](CaptureSettingsView& p) -> QWidget* { return p.folderSetup()->testCaptureRow(); }};
}

const tavui::Register testWaiting("settings.screenshots.test-waiting",
                                  pageTarget("A test capture waiting", testState(TestCaptureState::waiting())));
// The name mixes spaces, a dash and non-Latin characters, which also shows how the row displays
// such text.
const tavui::Register testDetected(
    "settings.screenshots.test-detected",
    pageTarget("A test capture that saw a file", testState(TestCaptureState::succeeded("shot 1 — 東京.png"))));
const tavui::Register testTimedOut("settings.screenshots.test-timed-out",
                                   pageTarget("A test capture out of time", testState(TestCaptureState::timedOut())));

const tavui::Register moveSameFolder(
    "settings.screenshots.move-same-folder",
    pageTarget("Move into the watched folder itself: the warning and the move note",
               {.before =
                    [](auto& w) {
                        // Both fields change in a single update, so there is no moment at which
                        // moving is on but the old destination still applies. w.folder is the
                        // folder the constructor made the watched one, which makes source and
                        // destination the same.
                        w.preferences.update([&](AppPreferences& p) {
                            p.originalHandling = OriginalHandling::moveToDestination;
                            p.destinationFolder = StoredFileReference(w.folder);
                        });
                    },
                .focus = [](CaptureSettingsView& p) -> QWidget* { return p.behavior()->moveNote(); }}));

// The clipboard setting gives Save Here something to change, and so something to restore. The
// restore row is looked up when the shot is prepared, after the click has taken effect.
const tavui::Register backup(
    "settings.screenshots.backup",
    pageTarget("After Save Here: the check and the restore row",
               {.before = [](auto& w) { w.screenshotPreferences.values[keys::target] = std::string("clipboard"); },
                .after = [](auto&, CaptureSettingsView& p) { p.screenshotOptions()->saveHereButton()->click(); },
                .focus = [](CaptureSettingsView& p) -> QWidget* { return p.screenshotOptions()->restoreRow(); }}));

const tavui::Register readOnly(
    "settings.screenshots.read-only",
    pageTarget("A screenshot tool with a fixed folder: the folder's note, Save Here and the switch disabled",
               {.before =
                    [](auto& w) {
                        w.screenshotPreferences.tool = "GNOME Shell";
                        w.screenshotPreferences.readOnly = true;
                        // The folder is really created, so the location stored below points at an
                        // existing directory. create_directories also makes missing parents and
                        // accepts a folder that is already there.
                        const std::string fixed = w.home + "/Pictures/Screenshots";
                        std::filesystem::create_directories(fixed);
                        w.screenshotPreferences.values[keys::location] = fixed;
                        w.screenshotPreferences.values[keys::target] = std::string("file");
                    },
                .focus = [](CaptureSettingsView& p) -> QWidget* { return p.folderSetup()->fixedFolderNote(); }}));

const tavui::Register inMemory("settings.screenshots.in-memory",
                               pageTarget("No configuration folder: the settings last for this run only",
                                          {.inMemory = true}));

// ---- the picker ----

class PickerShot : public QWidget {
public:
    // The picker needs only the world's preferences, action setter, panes and authorization, so
    // the controller is not started here. Of the width, 32 goes to the margins, leaving the picker
    // 508 when compact and 528 otherwise.
    PickerShot(bool compact, bool denied) : world_(std::make_unique<test::ScreenshotsPageWorld>()) {
        world_->make();
        setAutoFillBackground(true);
        QPalette canvas = palette();
        canvas.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
        setPalette(canvas);
        picker_ = new CaptureActionPicker(world_->preferences, world_->setCaptureAction(), world_->panes, compact, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(picker_);
        setFixedWidth(compact ? 540 : 560);
        if (denied) {
            // Plays out a real refusal: choosing the notification card leads to a permission
            // request, the request is answered with no, and the picker then learns of it. Each
            // stage is waited for, because the next depends on it.
            picker_->card(CaptureAction::notification)->click();
            // The answer is given only if a request is really pending; otherwise there would be
            // nothing to answer.
            if (waitFor([&] { return world_->authorization.waiting() == 1; })) world_->authorization.answer(false);
            waitFor([&] { return picker_->notificationsDenied(); });
        }
    }
    // The same order as in PageShot: the picker uses the world's objects and must be gone before
    // they are.
    ~PickerShot() override {
        delete picker_;
        world_.reset();
    }

private:
    std::unique_ptr<test::ScreenshotsPageWorld> world_;
    CaptureActionPicker* picker_;
};

// No prepare step is needed, because the refused state is already reached in the constructor of
// PickerShot.
tavui::Target pickerTarget(const char* description, bool compact, bool denied) {
    return tavui::Target{.description = QString::fromUtf8(description),
                         .build = [compact, denied](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                             return std::make_unique<PickerShot>(compact, denied);
                         },
                         .prepare = {},
                         .subject = {},
                         .describe = {}};
}

const tavui::Register pickerCompact("action-picker.compact",
                                    pickerTarget("The capture action picker as the settings page shows it", true, false));
const tavui::Register pickerFull("action-picker.full",
                                 pickerTarget("The capture action picker as onboarding shows it", false, false));
const tavui::Register pickerDenied("action-picker.denied",
                                   pickerTarget("Notifications refused: the banner under the cards", false, true));

// ---- illustrations and the changes table ----

std::unique_ptr<QWidget> onCanvas(QWidget* content, int width) {
    // Wraps a widget for a shot. The box becomes the parent of `content` and deletes it, so a
    // caller passes a plain `new` widget and must not delete it or keep it beyond the box.
    auto box = std::make_unique<QWidget>();
    box->setAutoFillBackground(true);
    QPalette canvas = box->palette();
    canvas.setColor(QPalette::Window, Theme::color(ThemeColor::panel));
    box->setPalette(canvas);
    auto* layout = new QVBoxLayout(box.get());
    layout->setContentsMargins(16, 16, 16, 16);
    content->setParent(box.get());
    layout->addWidget(content);
    box->setFixedWidth(width);
    return box;
}

const tavui::Register illustrations(
    "illustrations", tavui::Target{
                         .description = QStringLiteral("The four action illustrations at 70 and at 54 high"),
                         .build = [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                             // Made without a parent; onCanvas adopts it at the end, and the rows
                             // and drawings go with it.
                             auto* grid = new QWidget;
                             auto* rows = new QVBoxLayout(grid);
                             rows->setContentsMargins(0, 0, 0, 0);
                             rows->setSpacing(12);
                             for (const int height : {70, 54}) {
                                 auto* row = new QHBoxLayout;
                                 row->setSpacing(10);
                                 // One drawing for every case of the enum, so a new action would
                                 // appear here by itself, but the width below would then have to
                                 // grow with it.
                                 for (const CaptureAction action : allCases<CaptureAction>()) {
                                     auto* drawing = new ActionIllustration(action, grid);
                                     drawing->setFixedSize(250, height);
                                     row->addWidget(drawing);
                                 }
                                 rows->addLayout(row);
                             }
                             // Four drawings of 250, three gaps of 10 and the two margins of 16
                             // that onCanvas adds: 1062 in total.
                             return onCanvas(grid, 4 * 250 + 3 * 10 + 32);
                         },
                         .prepare = {},
                         .subject = {},
                         .describe = {},
                     });

const tavui::Register systemChanges(
    "system-changes",
    tavui::Target{
        .description = QStringLiteral("The planned changes of the screenshot settings: two changes, one unchanged"),
        .build = [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
            using Setting = SystemSettingChange::Setting;
            using Value = ScreenshotPreferenceValue;
            // The real home directory is used, but only as text for the table; nothing is created
            // or changed on disk.
            const QString home = QDir::homePath();
            // Each row gives the setting, its key, the value before, the value after and whether
            // it changes. The flag is written by hand and has to agree with the two values: true
            // for absent to a path and for clipboard to file, false for the thumbnail, which stays
            // on.
            auto* table = new SystemChangesTable({
                {Setting::location, keys::location, Value::absent(),
                 Value::string((home + "/Pictures/Screenshots").toStdString()), true},
                {Setting::target, keys::screenshotTarget, Value::string("clipboard"), Value::string("file"), true},
                {Setting::thumbnail, keys::thumbnail, Value::boolean(true), Value::boolean(true), false},
            });
            // 460 less the two margins of 16 leaves 428 for the table.
            return onCanvas(table, 460);
        },
        .prepare = {},
        .subject = {},
        .describe = {},
    });

} // namespace screenshots_page_targets
} // namespace
