/*
 * Runs the whole onboarding view on a harness that supplies the preferences, the screenshot
 * settings, the folder dialog and the capture controller. A test gets the view from h.make(),
 * moves through it by clicks, Return or goToStep(), and then reads the footer and texts, the
 * preferences or the controller. Tests that need the controller before there is a view call
 * h.capture.make() first. A screenshot setting changed directly in the harness stays unnoticed
 * until refreshSystemState() or a new visit or show makes the controller read it. The folder step
 * gets the most attention, since its Continue can fail and must then be repeatable.
 */
#include "Onboarding/OnboardingBlocks.h"
#include "Onboarding/OnboardingView.h"
#include "Preferences/PreferencesStore.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/PillButton.h"
#include "UI/Wording.h"

#include "support/LogCapture.h"
#include "support/OnboardingHarness.h"
#include "support/VisibleTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

using namespace tavrelo;
using namespace tavrelo::app;
using tavrelo::test::visibleTexts;
using tavrelo::test::visibleTextsNamingTheMac;

namespace {

class Onboarding : public ::testing::Test {
protected:
    // With animations off, the result of a click or a step change can be read right after the
    // call. Both settings are global, so they are made before each test.
    void SetUp() override {
        Animations::setEnabled(false);
        Theme::setCurrentScheme(ColorScheme::light);
    }
};

/// What the footer offers: the buttons shown, in order, with the primary's
/// title and whether it is prominent.
struct Footer {
    // True when the button is offered, the reverse of its isHidden().
    bool skipSetup;
    bool back;
    QString primary;
    bool prominent;
    friend bool operator==(const Footer&, const Footer&) = default;
    // gtest prints a Footer with this when a comparison fails.
    friend std::ostream& operator<<(std::ostream& out, const Footer& f) {
        return out << "{skip " << f.skipSetup << ", back " << f.back << ", " << f.primary.toStdString()
                   << (f.prominent ? " (prominent)" : "") << "}";
    }
};

Footer footerOf(OnboardingView& view) {
    // isHidden() is the widget's own flag, unlike isVisible(), so it does not depend on whether
    // the window is on screen.
    return {!view.skipSetupButton()->isHidden(), !view.backButton()->isHidden(), view.primaryButton()->text(),
            view.primaryButton()->isProminent()};
}

/// The texts of the labels a user sees now under `root`.
QStringList shownTexts(QWidget* root) {
    QStringList texts;
    // isVisibleTo() answers as if the window were shown, so this works on a view that was only
    // made. A label inside a hidden parent still drops out.
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

// The window is made active before the key is sent. A failed assertion leaves only this helper,
// not the test that called it, so the caller's own checks still run.
void pressReturn(QWidget& window) {
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return);
}

TEST_F(Onboarding, TheFooterAndEveryStepChangeByClicksAndByReturn) {
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn ? "Return" : "clicks");
        // A new harness for each round, so the second one starts at step 0 with nothing stored by
        // the first.
        test::OnboardingHarness h;
        OnboardingView& view = h.make();
        view.show();
        const auto primary = [&] {
            if (byReturn)
                pressReturn(view);
            else
                view.primaryButton()->click();
        };
        EXPECT_EQ(view.step(), 0);
        EXPECT_EQ(footerOf(view), (Footer{true, false, "Get Started", true}));
        primary();
        EXPECT_EQ(view.step(), 1);
        EXPECT_EQ(footerOf(view), (Footer{true, true, "Continue", true}));
        primary(); // adopts the proposal
        // Continue on the folder step can fail and stay there. The rest depends on having moved
        // on, so the test stops here and prints the view's own message.
        ASSERT_EQ(view.step(), 2) << (view.folderError() ? view.folderError()->toStdString() : "");
        EXPECT_EQ(footerOf(view), (Footer{true, true, "Continue", true}));
        primary();
        EXPECT_EQ(view.step(), 3);
        // Until a capture has arrived this step can only be passed over, so the button reads Skip
        // and is not prominent. The success set below turns it into a prominent Continue.
        EXPECT_EQ(footerOf(view), (Footer{false, true, "Skip", false}));
        h.capture.controller->setTestCapture(TestCaptureState::succeeded("shot.png"));
        EXPECT_EQ(footerOf(view), (Footer{false, true, "Continue", true}));
        primary();
        EXPECT_EQ(view.step(), 4);
        // The last step offers neither Skip Setup nor Back.
        EXPECT_EQ(footerOf(view), (Footer{false, false, "Done", true}));
        // Back walks one step; the sidebar follows.
        view.goToStep(3);
        view.backButton()->click();
        EXPECT_EQ(view.step(), 2);
        // The rows follow a step back as well: step 2 is current again and step 1 counts as done.
        EXPECT_EQ(view.stepRow(2)->state(), StepRow::State::current);
        EXPECT_EQ(view.stepRow(1)->state(), StepRow::State::done);
        view.goToStep(4);
        primary();
        EXPECT_EQ(h.finished, 1);
        EXPECT_TRUE(h.capture.preferences.preferences().hasCompletedOnboarding);
        EXPECT_TRUE(h.capture.preferences.preferences().watchingEnabled) << "Done turns watching on";
        EXPECT_TRUE(visibleTextsNamingTheMac(&view).isEmpty()) << visibleTextsNamingTheMac(&view).join(" | ").toStdString();
    }
}

TEST_F(Onboarding, SkipSetupAndDoneWithoutAFolderLeaveWatchingAsItWas) {
    {
        test::OnboardingHarness h;
        OnboardingView& view = h.make();
        view.show();
        view.goToStep(1);
        view.skipSetupButton()->click();
        EXPECT_EQ(h.finished, 1);
        EXPECT_TRUE(h.capture.preferences.preferences().hasCompletedOnboarding);
        EXPECT_FALSE(h.capture.preferences.preferences().watchingEnabled);
        // The step had a proposal on show, but only Continue adopts it, so skipping stores no
        // folder.
        EXPECT_FALSE(h.capture.preferences.preferences().sourceFolder.has_value());
    }
    {
        test::OnboardingHarness h;
        OnboardingView& view = h.make();
        // Jumping here passes over the folder step, so there is no source folder and Done has
        // nothing to watch. In the test above the same click, with a folder stored, turns watching
        // on.
        view.goToStep(4);
        view.primaryButton()->click();
        EXPECT_EQ(h.finished, 1);
        EXPECT_TRUE(h.capture.preferences.preferences().hasCompletedOnboarding);
        EXPECT_FALSE(h.capture.preferences.preferences().watchingEnabled) << "no source folder: left as it was";
    }
}

TEST_F(Onboarding, TheProposalFollowsItsRulesInOrder) {
    test::OnboardingHarness h;
    // The advisor belongs to the controller, which is needed here before there is a view.
    h.capture.make();
    const ScreenshotFolderAdvisor& advisor = h.capture.controller->folderAdvisor();
    const std::string home = h.capture.home;
    const std::string desktop = home + "/Desktop";
    const std::string recommended = home + "/Pictures/Screenshots";
    struct Case {
        const char* name;
        // Its values are, in order, the picked folder, the stored folder, Yes or No, the folder
        // for Yes and the folder for No.
        FolderProposal proposal;
        std::string expected;
    };
    // The first rule that applies wins: a picked folder, then a stored one unless it is generic,
    // then the folder of the chosen card. So Downloads with Yes gives Pictures/Screenshots, while
    // Shots is kept even with No.
    const std::vector<Case> cases{
        {"fresh, yes", {std::nullopt, std::nullopt, true, recommended, desktop}, recommended},
        {"fresh, no", {std::nullopt, std::nullopt, false, recommended, desktop}, desktop},
        {"a stored generic folder is passed over", {std::nullopt, home + "/Downloads", true, recommended, desktop},
         recommended},
        {"a stored own folder is used", {std::nullopt, home + "/Shots", false, recommended, desktop}, home + "/Shots"},
        {"a picked folder wins", {home + "/Picked", home + "/Shots", true, recommended, desktop}, home + "/Picked"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.proposal.proposed(advisor), c.expected) << c.name;

    // In the view: a picked folder stays in both choices until a choice card is clicked.
    OnboardingView& view = h.make();
    view.goToStep(1);
    EXPECT_EQ(view.proposedFolder(), h.capture.controller->recommendedFolder());
    // The answer is queued before the click, ready for the dialog that the click opens.
    h.capture.dialogs.folderAnswers.push_back(h.capture.other);
    view.folderCard()->changeButton()->click();
    // The dialog's answer arrives through the event loop, so the new proposal has to be waited
    // for.
    ASSERT_TRUE(test::runUntil([&] { return view.proposedFolder() == h.capture.other; }));
    ASSERT_EQ(h.capture.dialogs.folderRequests.size(), 1u);
    // The proposal, Pictures/Screenshots, does not exist yet, so the dialog starts in the Pictures
    // folder above it.
    EXPECT_EQ(h.capture.dialogs.folderRequests[0].start, std::optional<std::string>(home + "/Pictures"));
    view.noCard()->click();
    EXPECT_EQ(view.proposedFolder(), desktop);
}

TEST_F(Onboarding, TheFolderStepWarnsAboutWhatWouldHideScreenshots) {
    test::OnboardingHarness h;
    h.capture.make();
    OnboardingView& view = h.make();
    view.show();
    view.goToStep(1);
    // Read again on each call, because the texts change. Joining them lets contains() match part
    // of a label, where the list's own contains() would need the whole text.
    const auto shown = [&] { return shownTexts(view.stepContent(1)).join(" | "); };
    // Yes: the tidy hint names the generic system folder, the panel and its caption show.
    EXPECT_TRUE(shown().contains("Desktop")) << shown().toStdString();
    EXPECT_FALSE(view.folderCard()->path().isEmpty());
    EXPECT_TRUE(view.folderCard()->showsBadge()) << "~/Pictures/Screenshots does not exist yet";

    // No, saving to files in the proposed folder: no warning.
    view.noCard()->click();
    // No leaves the system's settings alone, so the warnings matter here: screenshots sent to the
    // clipboard or to another folder would not turn up in the proposed one.
    EXPECT_FALSE(shown().contains("clipboard")) << shown().toStdString();
    EXPECT_FALSE(shown().contains("not this folder")) << shown().toStdString();

    // No, with the tool sending screenshots to the clipboard.
    h.capture.screenshotPreferences.values["target"] = std::string("clipboard");
    // The setting was changed without the controller knowing. The refresh makes it read the new
    // value, and the warning follows from that.
    h.capture.controller->refreshSystemState();
    EXPECT_TRUE(shown().contains("clipboard")) << shown().toStdString();

    // No, with a stored folder of its own elsewhere: the folder warning; the
    // same folder written with a trailing "/" or "." is the same folder.
    h.capture.screenshotPreferences.values.erase("target");
    h.capture.controller->refreshSystemState();
    // A stored folder comes through the preferences instead, and the view follows it without a
    // refresh.
    h.capture.preferences.update([&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.capture.other); });
    EXPECT_TRUE(shown().contains("not this folder")) << shown().toStdString();
    for (const std::string& same : {h.capture.other + "/", h.capture.other + "/."}) {
        h.capture.screenshotPreferences.values["location"] = same;
        h.capture.controller->refreshSystemState();
        EXPECT_FALSE(shown().contains("not this folder")) << same << ": " << shown().toStdString();
    }
    EXPECT_EQ(h.capture.screenshotPreferences.writes, 0) << "the step only reads";
}

/// One way the folder step's Continue fails: how to cause it, how to take the
/// cause away again, and the start of the message (the system's text follows).
struct FolderFailure {
    const char* name;
    // True for the Yes card, which also changes the screenshot settings; false for No.
    bool configure;
    // Runs after the controller is made and before the view, so the cause is already there when
    // the step opens.
    std::function<void(test::OnboardingHarness&)> arrange;
    std::function<void(test::OnboardingHarness&)> remedy;
    const char* expected;
};

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// instead of throwing.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both tests below go through this list: the first checks the message, the second the ways out. A
// new entry therefore needs a remedy that really lets Continue succeed.
std::vector<FolderFailure> folderFailures() {
    // Captured by value below, because the functions are called after this one has returned.
    const DefaultsWriteError diskFull{DefaultsWriteError::Cause::notWritable, 28, "disk full"};
    return {
        {"a regular file where the Pictures folder should be", true,
         [](test::OnboardingHarness& h) {
             // The directory has to go first, since a file cannot be created under a name that a
             // directory holds.
             std::filesystem::remove_all(h.capture.home + "/Pictures");
             // The unnamed stream is closed at the end of the statement, so the text is on disk
             // before anything reads it.
             std::ofstream(h.capture.home + "/Pictures") << "not a folder";
         },
         [](test::OnboardingHarness& h) {
             std::filesystem::remove(h.capture.home + "/Pictures");
             // Only Pictures is put back; the Screenshots folder inside it is left for Continue to
             // create.
             std::filesystem::create_directories(h.capture.home + "/Pictures");
         },
         "Couldn't create the folder: "},
        {"a regular file at the proposal itself", true,
         [](test::OnboardingHarness& h) { std::ofstream(h.capture.home + "/Pictures/Screenshots") << "not a folder"; },
         [](test::OnboardingHarness& h) { std::filesystem::remove(h.capture.home + "/Pictures/Screenshots"); },
         "Couldn't create the folder: "},
        {"preferences that cannot be saved, Yes", true,
         [diskFull](test::OnboardingHarness& h) { h.capture.preferencesDomain->setWriteFailure(diskFull); },
         [](test::OnboardingHarness& h) { h.capture.preferencesDomain->setWriteFailure(std::nullopt); },
         "Couldn't save your settings: "},
        {"preferences that cannot be saved, No", false,
         [diskFull](test::OnboardingHarness& h) { h.capture.preferencesDomain->setWriteFailure(diskFull); },
         [](test::OnboardingHarness& h) { h.capture.preferencesDomain->setWriteFailure(std::nullopt); },
         "Couldn't save your settings: "},
        {"a screenshot setting that cannot be written", true,
         [](test::OnboardingHarness& h) {
             // Writes to these keys fail while the preferences can still be saved, so this is the
             // one entry whose error comes from lastSettingsWriteError().
             h.capture.screenshotPreferences.failingKeys = {"location", "location-screenshot"};
         },
         [](test::OnboardingHarness& h) { h.capture.screenshotPreferences.failingKeys.clear(); },
         "Couldn't save your settings: "},
    };
}

/// The system's own text for each failure, as the message must carry it.
QString systemText(test::OnboardingHarness& h, const FolderFailure& failure) {
    // Picks the source by the kind of failure. In both folder entries a regular file stands where
    // a directory is needed, hence the not_a_directory text. Otherwise an error from saving the
    // preferences goes before one from writing the screenshot settings.
    if (QString::fromUtf8(failure.expected).startsWith("Couldn't create"))
        return QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message());
    if (h.capture.preferences.lastSaveError()) return QString::fromStdString(*h.capture.preferences.lastSaveError());
    // With no error recorded, "(none)" makes the comparison of the messages fail in a readable
    // way.
    return QString::fromStdString(h.capture.controller->lastSettingsWriteError().value_or("(none)"));
}

TEST_F(Onboarding, AFolderThatCannotBeMadeOrSavedKeepsTheStepWithTheSystemsText) {
    for (const FolderFailure& c : folderFailures()) {
        SCOPED_TRACE(c.name);
        test::OnboardingHarness h;
        h.capture.make();
        c.arrange(h);
        h.capture.controller->refreshSystemState();
        // Copied after the cause is in place and before Continue, so the comparison below shows
        // that a failed Continue leaves no screenshot setting changed, even with Yes.
        const auto screenshotSettings = h.capture.screenshotPreferences.values;
        OnboardingView& view = h.make();
        view.goToStep(1);
        // Yes is chosen when the step opens, so only the No entries need a click.
        if (!c.configure) view.noCard()->click();
        const std::string proposal = view.proposedFolder();
        const bool fileAtProposal = std::filesystem::is_regular_file(proposal);
        // The overload with an error code does not throw. A path that cannot be examined counts as
        // missing.
        std::error_code ignored;
        EXPECT_EQ(view.folderCard()->showsBadge(), !std::filesystem::exists(proposal, ignored))
            << "only a missing name is New, not a file of that name";
        view.primaryButton()->click();
        EXPECT_EQ(view.step(), 1);
        // The text is read through the optional just below, so the test must stop if there is
        // none.
        ASSERT_TRUE(view.folderError().has_value());
        EXPECT_EQ(*view.folderError(), QString::fromUtf8(c.expected) + systemText(h, c));
        EXPECT_TRUE(shownTexts(view.stepContent(1)).contains(*view.folderError()));
        EXPECT_EQ(h.capture.screenshotPreferences.values, screenshotSettings) << "the screenshot settings untouched";
        // True only for the entry with a file at the proposal itself. Continue must not delete or
        // overwrite that file to make room for the folder.
        if (fileAtProposal) {
            EXPECT_TRUE(std::filesystem::is_regular_file(proposal));
            EXPECT_EQ(fileText(proposal), "not a folder") << "the file untouched";
        }
        // A picked folder clears the error.
        h.capture.dialogs.folderAnswers.push_back(h.capture.other);
        view.folderCard()->changeButton()->click();
        ASSERT_TRUE(test::runUntil([&] { return !view.folderError().has_value(); }));
    }
}

TEST_F(Onboarding, AfterAnErrorContinueRetriesAndSkipSetupStillFinishes) {
    for (const FolderFailure& c : folderFailures()) {
        SCOPED_TRACE(c.name);
        // Each failure is set up twice from nothing, once to leave by Skip Setup and once to try
        // Continue again, so neither way out sees what the other stored.
        for (const bool skip : {false, true}) {
            SCOPED_TRACE(skip ? "Skip Setup" : "Continue again");
            test::OnboardingHarness h;
            h.capture.make();
            c.arrange(h);
            h.capture.controller->refreshSystemState();
            OnboardingView& view = h.make();
            view.goToStep(1);
            if (!c.configure) view.noCard()->click();
            const std::string proposal = view.proposedFolder();
            view.primaryButton()->click();
            ASSERT_TRUE(view.folderError().has_value());
            ASSERT_EQ(view.step(), 1);
            if (skip) {
                // Skip Setup does not try the folder again, so it finishes although the cause is
                // still there, and watching stays off.
                view.skipSetupButton()->click();
                EXPECT_EQ(h.finished, 1);
                EXPECT_TRUE(h.capture.preferences.preferences().hasCompletedOnboarding);
                EXPECT_FALSE(h.capture.preferences.preferences().watchingEnabled);
                continue;
            }
            // The same cause again: the same answer, still on step 1.
            view.primaryButton()->click();
            EXPECT_EQ(view.step(), 1);
            EXPECT_TRUE(view.folderError().has_value());
            // The cause gone, Continue takes the same folder.
            c.remedy(h);
            // There is no refresh between the remedy and this click: Continue has to try the
            // folder anew, not repeat its earlier result.
            view.primaryButton()->click();
            EXPECT_EQ(view.step(), 2) << (view.folderError() ? view.folderError()->toStdString() : "");
            EXPECT_FALSE(view.folderError().has_value());
            EXPECT_FALSE(shownTexts(view.stepContent(1)).join("|").contains("Couldn't"));
            EXPECT_TRUE(std::filesystem::is_directory(proposal));
            // Loaded through a separate store on the same domain, so this sees what was really
            // written and not the copy in memory.
            const AppPreferences stored = UserDefaultsPreferencesStore(h.capture.preferencesDomain).load();
            ASSERT_TRUE(stored.sourceFolder.has_value()) << "the folder is saved, not only kept for this run";
            EXPECT_EQ(stored.sourceFolder->path(), proposal);
            EXPECT_FALSE(h.capture.preferences.lastSaveError().has_value());
            // Only Yes touches the screenshot settings. The location now names the new folder, and
            // a backup is part of the stored preferences.
            if (c.configure) {
                EXPECT_FALSE(h.capture.controller->lastSettingsWriteError().has_value());
                EXPECT_EQ(h.capture.screenshotPreferences.string("location"), proposal);
                EXPECT_TRUE(stored.systemScreenshotBackup.has_value());
            }
            // Getting past the folder step is not the end: finishing takes Done or Skip Setup.
            EXPECT_EQ(h.finished, 0);
        }
    }
}

TEST_F(Onboarding, WithNoTheMissingProposalIsCreatedSoTheWatcherFindsIt) {
    test::OnboardingHarness h;
    h.capture.make();
    // The desktop folder is the proposal for No. Without it the card shows its badge, and Continue
    // has to create the folder before moving on.
    std::filesystem::remove_all(h.capture.home + "/Desktop");
    h.capture.controller->refreshSystemState();
    OnboardingView& view = h.make();
    view.goToStep(1);
    view.noCard()->click();
    ASSERT_TRUE(view.folderCard()->showsBadge());
    view.primaryButton()->click();
    EXPECT_EQ(view.step(), 2);
    EXPECT_TRUE(std::filesystem::is_directory(h.capture.home + "/Desktop"));
    EXPECT_EQ(h.capture.screenshotPreferences.writes, 0) << "No changes no screenshot setting";
}

TEST_F(Onboarding, OpeningWritesNoAppearanceAndAChoiceIsAppliedOnce) {
    test::OnboardingHarness h;
    OnboardingView& view = h.make();
    view.show();
    // Opening the window may read the choice but must not store one the user has not made.
    EXPECT_EQ(h.appearanceDomain.writeCount(), 0);
    view.appearanceSwitcher()->button(AppAppearance::dark)->click();
    EXPECT_EQ(h.appearanceDomain.writeCount(), 1);
    EXPECT_EQ(h.appearance.choice(), AppAppearance::dark);
    // The switcher does not highlight a clicked button by itself, so this shows that the view
    // handed the new choice back to it.
    EXPECT_TRUE(view.appearanceSwitcher()->button(AppAppearance::dark)->isChecked());
    view.appearanceSwitcher()->button(AppAppearance::dark)->click();
    EXPECT_EQ(h.appearanceDomain.writeCount(), 1) << "the same choice again is no change";
    // The scheme is global, so it is put back in case the dark choice changed it.
    Theme::setCurrentScheme(ColorScheme::light);
}

TEST_F(Onboarding, TheFirstScreenshotStepStartsATestOnlyWhenItComesOnScreen) {
    using Kind = TestCaptureState::Kind;
    struct Case {
        // The state set on the controller before the view is made; the other field is the state
        // expected once step 3 is entered.
        TestCaptureState before;
        Kind after;
    };
    // Idle, waiting and timed out all end as waiting, and only a success is kept. The view is not
    // shown in this loop, so goToStep() alone is enough to start the test.
    for (const Case& c : {Case{TestCaptureState::idle(), Kind::waiting}, Case{TestCaptureState::waiting(), Kind::waiting},
                          Case{TestCaptureState::timedOut(), Kind::waiting},
                          Case{TestCaptureState::succeeded("a.png"), Kind::succeeded}}) {
        test::OnboardingHarness h;
        h.capture.make();
        h.capture.controller->setTestCapture(c.before);
        OnboardingView& view = h.make();
        view.goToStep(3);
        EXPECT_TRUE(h.capture.controller->testCapture().is(c.after));
        // Entering the step turns watching on in all four cases, also where an earlier success
        // means that no new test starts.
        EXPECT_TRUE(h.capture.preferences.preferences().watchingEnabled);
    }
    // Back from Ready after a success keeps it; a show by the program while
    // waiting restarts the wait, a visible window asked to show again does not.
    test::OnboardingHarness h;
    OnboardingView& view = h.make();
    view.goToStep(3);
    h.capture.controller->setTestCapture(TestCaptureState::succeeded("shot 1 — 東京.png"));
    view.goToStep(4);
    // Back is hidden on the last step, but click() works on a hidden button, so this still walks
    // from step 4 to step 3.
    view.backButton()->click();
    EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::succeeded));
    EXPECT_TRUE(shownTexts(view.stepContent(3)).contains("It works! Tavrelo got your screenshot."));
    h.capture.controller->setTestCapture(TestCaptureState::timedOut());
    // The view's first show. Step 3 is already selected, so the Show event alone has to restart
    // the timed-out test.
    view.show();
    EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::waiting)) << "shown by the program: the test restarts";
    h.capture.controller->setTestCapture(TestCaptureState::timedOut());
    view.show(); // already visible: no Show event
    EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::timedOut));
}

/// Counts the Show events `watched` receives, spontaneous or not.
class ShowCounter : public QObject {
public:
    // The counter has no parent and can live on the stack: Qt drops an event filter when the
    // filter object is destroyed.
    explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
    int spontaneous = 0;
    int programmatic = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The condition chooses which of the two counters is raised.
        if (event->type() == QEvent::Show) ++(event->spontaneous() ? spontaneous : programmatic);
        // False passes the event on, so counting does not change how the view handles it.
        return false;
    }
};

/// A Show the window system sends (un-minimising, a workspace switch):
/// QCoreApplication::sendEvent would clear the flag.
void sendSpontaneousShow(QWidget& window) {
    QShowEvent show;
    // Qt Test's helper can reach the protected flag. Despite its name it accepts any event, not
    // only key events.
    QSpontaneKeyEvent::setSpontaneous(&show);
    // notify() delivers the event with its flag intact and returns after it has been handled, so
    // the caller can check the result at once.
    qApp->notify(&window, &show);
}

TEST_F(Onboarding, ASpontaneousShowRunsNoStepHookAProgramShowAfterACloseDoes) {
    using Kind = TestCaptureState::Kind;
    // The first screenshot step: a waiting test is not restarted by a Show
    // the window system sends, but is by the program's show() after a close.
    {
        test::OnboardingHarness h;
        OnboardingView& view = h.make();
        view.show();
        // Waiting here gets the Show of the first opening out of the way before the counter is
        // installed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.goToStep(3);
        ASSERT_TRUE(h.capture.controller->testCapture().is(Kind::waiting));
        ShowCounter shows(&view);
        // Counts changes as well as checking the state, so a restart that was undone again would
        // not go unnoticed.
        int changes = 0;
        QObject::connect(h.capture.controller.get(), &CaptureController::testCaptureChanged, &view, [&] { ++changes; });
        // A marker only a restart would undo.
        h.capture.controller->setTestCapture(TestCaptureState::timedOut());
        // Setting the marker may itself have raised the count, so it is cleared afterwards.
        changes = 0;
        // Minimised and brought back: whatever Show events the platform
        // sends for it, none restarts the test.
        view.showMinimized();
        view.showNormal();
        QApplication::processEvents();
        EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::timedOut)) << "un-minimising restarted the test";
        // A Show the window system sends, as on an un-minimise elsewhere.
        const int before = shows.spontaneous;
        // Compared with the count just before, since minimising may already have brought
        // spontaneous Shows on some platforms.
        sendSpontaneousShow(view);
        EXPECT_EQ(shows.spontaneous, before + 1) << "a spontaneous Show arrived";
        EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::timedOut)) << "no test was restarted";
        // Covers the minimising as well as the Show sent by hand, as the count was last cleared
        // before both.
        EXPECT_EQ(changes, 0);
        // Closed and shown again by the program: the test restarts.
        view.close();
        EXPECT_FALSE(view.isVisible());
        EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::timedOut));
        // The close only hid the view, so the same object is shown again, this time by a Show that
        // is not spontaneous.
        view.show();
        EXPECT_GE(shows.programmatic, 1);
        EXPECT_TRUE(h.capture.controller->testCapture().is(Kind::waiting)) << "shown by the program: restarted";
    }
    // The folder step: a spontaneous Show reads nothing again, a program show does.
    {
        test::OnboardingHarness h;
        h.capture.make();
        OnboardingView& view = h.make();
        view.show();
        view.goToStep(1);
        // What the controller read last. The setting is then changed without telling it, so the
        // two differ until something makes it read again.
        const std::string before = h.capture.controller->systemLocation().folder;
        h.capture.screenshotPreferences.values["location"] = h.capture.other;
        sendSpontaneousShow(view);
        EXPECT_EQ(h.capture.controller->systemLocation().folder, before) << "no refresh on a spontaneous Show";
        // A visible window gets no Show event from show(), so it has to be hidden first.
        view.hide();
        view.show();
        EXPECT_EQ(h.capture.controller->systemLocation().folder, h.capture.other) << "a program show refreshes";
        EXPECT_EQ(h.capture.screenshotPreferences.writes, 0);
    }
}

TEST_F(Onboarding, TheReadyStepOffersUpdatesOnlyWhenTheyAreAvailable) {
    {
        test::OnboardingHarness h;
        OnboardingView& view = h.make();
        view.show();
        view.goToStep(4);
        EXPECT_FALSE(shownTexts(view.stepContent(4)).join("|").contains("up to date"));
    }
    {
        // The argument makes updates available; the harness above was built without it.
        test::OnboardingHarness h(true);
        // Set before the view is made. With this icon off, the other one must stay on, so the user
        // cannot switch off both.
        h.capture.preferences.update([](AppPreferences& p) { p.showInDock = false; });
        OnboardingView& view = h.make();
        view.show();
        view.goToStep(4);
        const QStringList texts = shownTexts(view.stepContent(4));
        EXPECT_TRUE(texts.join("|").contains("Keep Tavrelo up to date automatically")) << texts.join("|").toStdString();
        EXPECT_TRUE(texts.join("|").contains("updates.example"));
        // The tray switch is disabled and on while the task bar icon is off.
        TrailingSwitchRow* tray = nullptr;
        // The row is found by its label, taken from Wording so that the test looks for the same
        // text as the view on each platform. A row may have no text label.
        for (auto* row : view.stepContent(4)->findChildren<TrailingSwitchRow*>())
            if (row->textLabel() &&
                row->textLabel()->text() == Wording::text("Show icon in menu bar"))
                tray = row;
        ASSERT_NE(tray, nullptr);
        EXPECT_FALSE(tray->isEnabled());
        EXPECT_TRUE(tray->isChecked());
    }
}

TEST_F(Onboarding, EveryStepFitsTheWindowAndScrollsRatherThanCutting) {
    test::OnboardingHarness h;
    h.capture.make();
    // Makes Continue on the folder step fail, so that the error text adds to the height of that
    // step.
    h.capture.preferencesDomain->setWriteFailure(DefaultsWriteError{DefaultsWriteError::Cause::notWritable, 28, "disk full"});
    OnboardingView& view = h.make();
    view.show();
    EXPECT_EQ(view.size(), OnboardingView::fixedSize);
    view.goToStep(1);
    view.primaryButton()->click(); // the tallest state: Yes, tidy label, panel and an error
    ASSERT_TRUE(view.folderError().has_value());
    for (int step = 0; step < OnboardingView::stepCount; ++step) {
        view.goToStep(step);
        // Lets pending layout work finish before sizes are read.
        QApplication::processEvents();
        QScrollArea* scroll = view.stepScrollArea(step);
        const QRect footer = view.primaryButton()->geometry();
        // Both points are mapped to the view, as they belong to different parents. A scroll area
        // ending at y 520 above a button starting at 540 passes; one ending at 545 would reach
        // under it.
        EXPECT_LE(scroll->mapTo(&view, QPoint(0, scroll->height())).y(),
                  view.primaryButton()->mapTo(&view, QPoint(0, 0)).y())
            << "step " << step << " reaches under the footer " << footer.y();
        for (QLabel* label : scroll->widget()->findChildren<QLabel*>()) {
            // Only a label that wraps has a height that depends on its width, and hidden ones may
            // not have been laid out.
            if (!label->isVisibleTo(&view) || !label->wordWrap()) continue;
            // A label 40 high whose text needs 54 at its present width would lose its last line.
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << "step " << step << ": " << label->text().toStdString();
        }
    }
}

TEST_F(Onboarding, TheFirstPaintOfTheWindowIsLoggedOnce) {
    // Made before the harness, so a line logged too early, while the view is being built, would be
    // caught as well.
    test::LogCapture log;
    test::OnboardingHarness h;
    OnboardingView& view = h.make();
    EXPECT_FALSE(log.contains("app", "Onboarding window painted")); // made, not yet shown
    view.show();
    // The first paint comes from the event loop once the window is on screen, so it has to be
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.contains("app", "Onboarding window painted"); }, 10000));
    // repaint() paints at once, while update() only asks for a paint, which the UpdateRequest sent
    // below carries out. The painting is therefore repeated before the lines are counted.
    view.repaint();
    view.update();
    QCoreApplication::sendPostedEvents(&view, QEvent::UpdateRequest);
    const auto lines = log.messages("app");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Onboarding window painted"), 1);
}

} // namespace
