// The first-run window in each of its steps and states, and its building
// blocks on one page; over the real capture controller with a scripted
// intake and in-memory settings (OnboardingHarness).
#include "Target.h"

#include "UI/Kit/PillButton.h"
#include "Onboarding/OnboardingBlocks.h"
#include "Onboarding/OnboardingView.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include "support/OnboardingHarness.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace {
namespace onboarding_targets {

using namespace tavrelo;
using namespace tavrelo::app;

/// The window over its own harness; `arrange` sets the state up.
class OnboardingPage final : public QWidget {
public:
    // The order here is fixed: the capture side is made, `before` changes its settings, the view
    // is built over them, and `arrange` then acts on the finished view. A state the view should
    // find when it opens belongs in `before`; a click or a step change belongs in `arrange`.
    OnboardingPage(bool updatesOffered, const std::function<void(test::OnboardingHarness&)>& before,
                   const std::function<void(test::OnboardingHarness&, OnboardingView&)>& arrange)
        : harness_(updatesOffered) {
        // This comes ahead of `before` because those hooks use h.capture.home, its preferences and
        // its screenshot settings.
        harness_.capture.make();
        // An empty std::function throws when called, and `before` is empty for the targets that
        // leave it at its default.
        if (before) before(harness_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        OnboardingView& view = harness_.make(this);
        layout->addWidget(&view);
        setWindowTitle(view.windowTitle());
        // With zero margins the view fills this widget exactly, so the page takes the view's own
        // fixed size.
        setFixedSize(OnboardingView::fixedSize);
        if (arrange) arrange(harness_, view);
    }

private:
    test::OnboardingHarness harness_;
};

// Packs one state into a target. The lambda copies its arguments, so it stays usable after this
// function returns, and each build makes a new OnboardingPage with its own harness: nothing a shot
// changes there carries over into the next.
tavui::Target page(QString description, std::function<void(test::OnboardingHarness&, OnboardingView&)> arrange,
                   std::function<void(test::OnboardingHarness&)> before = {}, bool updatesOffered = false) {
    // The third member, the step that works on the finished widget, stays empty: `arrange` has
    // already run inside the constructor.
    return {std::move(description),
            [=](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                return std::make_unique<OnboardingPage>(updatesOffered, before, arrange);
            },
            {}};
}

// Steps count from 0 here and from 1 in the descriptions, so "step 2" is at(v, 1) and "step 5" is
// at(v, 4).
void at(OnboardingView& view, int step) { view.goToStep(step); }

// The targets are namespace-scope objects that register themselves when constructed during static
// initialisation. Nothing refers to the variables afterwards; the string is the target's name.
const tavui::Register welcome("onboarding.welcome", page(QStringLiteral("step 1: welcome"),
                                                          [](auto&, OnboardingView& v) { at(v, 0); }));
// Nothing is chosen here: Yes is the answer the step shows on arrival, which is why the No targets
// call chooseConfigure(false) and this one does not.
const tavui::Register screenshotsYes(
    "onboarding.screenshots.yes",
    page(QStringLiteral("step 2, Yes: a new ~/Pictures/Screenshots, the tidy hint, the planned changes"),
         [](auto&, OnboardingView& v) { at(v, 1); }));
const tavui::Register screenshotsNo("onboarding.screenshots.no",
                                    page(QStringLiteral("step 2, No: the current location, no warning"),
                                         [](auto&, OnboardingView& v) {
                                             at(v, 1);
                                             v.chooseConfigure(false);
                                         }));
const tavui::Register screenshotsClipboard(
    "onboarding.screenshots.no-clipboard",
    page(QStringLiteral("step 2, No, with screenshots sent to the clipboard: the clipboard warning"),
         [](auto&, OnboardingView& v) {
             at(v, 1);
             // The answer alone brings no warning, as the plain No target shows. The warning comes
             // from the clipboard setting that the hook below puts in place before the view
             // exists.
             v.chooseConfigure(false);
         },
         [](test::OnboardingHarness& h) { h.capture.screenshotPreferences.values["target"] = std::string("clipboard"); }));
const tavui::Register screenshotsOther(
    "onboarding.screenshots.no-other-folder",
    page(QStringLiteral("step 2, No, with a watched folder of its own elsewhere: the folder warning"),
         [](auto&, OnboardingView& v) {
             at(v, 1);
             v.chooseConfigure(false);
         },
         [](test::OnboardingHarness& h) {
             // Only the stored preference changes; the folder is not created here. It lies under
             // the harness's home but outside Pictures, which makes it a folder "elsewhere".
             h.capture.preferences.update(
                 [&](AppPreferences& p) { p.sourceFolder = StoredFileReference(h.capture.home + "/Screenshots/2026"); });
         }));
const tavui::Register screenshotsError(
    "onboarding.screenshots.error",
    page(QStringLiteral("step 2 after Continue failed: the Pictures folder is a file"),
         [](auto&, OnboardingView& v) {
             at(v, 1);
             // click() acts as a user's press would, so the error on show is the one the view
             // itself produces when Continue fails.
             v.primaryButton()->click();
         },
         [](test::OnboardingHarness& h) {
             // The directory has to go first, because a file cannot be opened for writing under
             // the name of an existing directory. remove_all also takes a directory that still has
             // contents, and a missing path is no error to it.
             std::filesystem::remove_all(h.capture.home + "/Pictures");
             // The temporary stream is destroyed at the end of this statement, which flushes and
             // closes the file before the view is built. With a plain file called Pictures,
             // Pictures/Screenshots cannot be created below it.
             std::ofstream(h.capture.home + "/Pictures") << "not a folder";
         }));
const tavui::Register onCapture("onboarding.on-capture", page(QStringLiteral("step 3: the capture actions in full"),
                                                               [](auto&, OnboardingView& v) { at(v, 2); }));
// Going to the step is enough to show the waiting state; the next two targets replace that state
// with an outcome.
const tavui::Register waiting("onboarding.first-screenshot.waiting",
                              page(QStringLiteral("step 4, waiting for a screenshot"),
                                   [](auto&, OnboardingView& v) { at(v, 3); }));
const tavui::Register timedOut("onboarding.first-screenshot.timed-out",
                               page(QStringLiteral("step 4 after the wait ran out: Try Again"),
                                    [](test::OnboardingHarness& h, OnboardingView& v) {
                                        at(v, 3);
                                        // Set after the step is reached, so that the outcome
                                        // replaces the waiting state that arriving there shows. No
                                        // real time has to pass.
                                        h.capture.controller->setTestCapture(TestCaptureState::timedOut());
                                    }));
const tavui::Register succeeded("onboarding.first-screenshot.succeeded",
                                page(QStringLiteral("step 4 after a screenshot arrived: Continue"),
                                     [](test::OnboardingHarness& h, OnboardingView& v) {
                                         at(v, 3);
                                         // The name is only passed along as the result; no such
                                         // file is written by this target.
                                         h.capture.controller->setTestCapture(TestCaptureState::succeeded("shot.png"));
                                     }));
const tavui::Register ready("onboarding.ready", page(QStringLiteral("step 5: login and tray switches"),
                                                      [](auto&, OnboardingView& v) { at(v, 4); }));
const tavui::Register readyDockHidden(
    "onboarding.ready.dock-hidden",
    page(QStringLiteral("step 5 with the task bar icon off: the tray switch disabled and on"),
         [](auto&, OnboardingView& v) { at(v, 4); },
         [](test::OnboardingHarness& h) { h.capture.preferences.update([](AppPreferences& p) { p.showInDock = false; }); }));
// The empty braces stand for `before`; they are needed because updatesOffered comes after it in
// the parameter list.
const tavui::Register readyUpdates("onboarding.ready.updates",
                                   page(QStringLiteral("step 5 with updates offered (a test backend)"),
                                        [](auto&, OnboardingView& v) { at(v, 4); }, {}, true));
// `arrange` is a lambda that does nothing, so no goToStep call is made and the shot shows the view
// as its constructor leaves it.
const tavui::Register window("onboarding.window",
                             page(QStringLiteral("the window as it opens"), [](auto&, OnboardingView&) {}));

/// The building blocks on one page: the sidebar pieces on their own
/// background, the content pieces on the canvas.
class BlocksPage final : public QWidget {
public:
    // Two columns side by side: the sidebar is fixed at 236 and the content takes the rest. At the
    // initial width of 900 that leaves 664, or 608 for the blocks once the two side margins of 28
    // are taken off.
    BlocksPage() {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* sidebar = new SidebarBackground(this);
        sidebar->setFixedWidth(236);
        auto* side = new QVBoxLayout(sidebar);
        side->setContentsMargins(24, 24, 24, 24);
        side->setSpacing(6);
        const char* titles[] = {"Welcome", "macOS", "On capture", "First screenshot", "Ready"};
        // The third argument is the current step, counted from 0, and is the same for the five
        // rows. With 1, the row for i = 0 lies before it, i = 1 is the current one and 2 to 4 lie
        // ahead, so the three looks appear together. The bound has to match the length of
        // `titles`.
        for (int i = 0; i < 5; ++i) side->addWidget(new StepRow(i, Wording::text(titles[i]), 1, sidebar));
        // The stretch takes up the spare height and so pushes the switcher to the bottom of the
        // sidebar.
        side->addStretch(1);
        side->addWidget(new AppearanceSwitcher(AppAppearance::dark, sidebar));
        row->addWidget(sidebar);

        auto* content = new QWidget(this);
        // A plain child widget does not paint a background of its own by default; this fills it
        // with the palette's window colour.
        content->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(28, 24, 28, 24);
        column->setSpacing(14);
        column->addWidget(new StepTitle(QStringLiteral("A step title"), QStringLiteral("and its detail"), content));
        column->addWidget(new StepTitle(QStringLiteral("A step title alone"), std::nullopt, content));
        column->addWidget(new FeatureRow(QStringLiteral("lock.shield"), QStringLiteral("A feature"),
                                         QStringLiteral("Its detail, which wraps when it is long enough to need it."),
                                         content));
        auto* choices = new QHBoxLayout;
        // The two cards differ in their flag, true here and false on the next, so both looks can
        // be compared side by side.
        choices->addWidget(new ChoiceCard(QStringLiteral("wand.and.stars"), Wording::text("Yes, set it up for me"),
                                          Wording::text("Recommended"), true, content));
        choices->addWidget(new ChoiceCard(QStringLiteral("hand.raised"), Wording::text("No, keep my settings"),
                                          Wording::text("Tavrelo watches where macOS saves now"), false, content));
        column->addLayout(choices);
        // Both folder cards use paths of the machine that runs this, so their text can differ
        // between accounts and systems.
        column->addWidget(new FolderCard(QDir::homePath() + QStringLiteral("/Pictures/Screenshots"), true, content));
        column->addWidget(new FolderCard(QDir::tempPath(), false, content));
        auto* caps = new QHBoxLayout;
        caps->addWidget(new KeyCap(Wording::text("⌘", {}, QKeySequence(Qt::Key_Print)), content));
        caps->addWidget(new KeyCap(QStringLiteral("4"), content));
        caps->addStretch(1);
        column->addLayout(caps);
        column->addStretch(1);
        row->addWidget(content, 1);
        // This is an initial size, not a fixed one, so the page can still be resized when shown as
        // a window.
        resize(900, 760);
    }
};

const tavui::Register blocks("onboarding.blocks",
                             {QStringLiteral("the building blocks: step rows at step 2, choice cards, folder cards, "
                                             "key caps, the switcher, step titles"),
                              [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                                  return std::make_unique<BlocksPage>();
                              },
                              {}});

} // namespace onboarding_targets
} // namespace
