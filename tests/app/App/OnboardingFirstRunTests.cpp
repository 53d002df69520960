// A first launch walked through the onboarding window over the real stores,
// controller, intake, pipeline, history and autostart entry in temporary
// folders: only the desktop's notification service and system events are
// stand-ins, as offscreen has no desktop.
#include "App/AppEnvironment.h"
#include "App/Startup.h"
#include "CaptureMonitor/ScreenshotSettingsKeys.h"
#include "CaptureMonitor/SystemScreenshotPreferences.h"
#include "Composition/CoreServices.h"
#include "Editor/Views/EditorWindowController.h"
#include "EnvironmentFixture.h"
#include "Logging/Log.h"
#include "Onboarding/OnboardingView.h"
#include "Preferences/PreferencesStore.h"
#include "Settings/Capture/CaptureActionPicker.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/PillButton.h"
#include "support/AsyncTest.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

struct FirstRun {
    test::EnvironmentFixture f;
    test::ScopedEnvironment home{"HOME", f.dir.path() + "/home"};
    test::ScopedEnvironment data{"XDG_DATA_HOME", f.dir.path() + "/data"};
    FirstRun() { std::filesystem::create_directories(f.dir.path() + "/home/Desktop"); }

    AppEnvironment& make() {
        AppEnvironment::Options options = f.options(*prepareStorage());
        // The real JSON stores under the temporary configuration folder.
        options.defaults = nullptr;
        options.screenshotDefaults = nullptr;
        f.environment = std::make_unique<AppEnvironment>(std::move(options));
        return *f.environment;
    }
    std::string homePath() const { return f.dir.path() + "/home"; }
};

OnboardingView* onboardingWindow(AppEnvironment& env) {
    return qobject_cast<OnboardingView*>(env.windows().window(AppWindow::onboarding));
}

void pressReturn(QWidget& window) {
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Return);
}

/// The texts of the labels a user sees now under `root`.
QStringList shownTexts(QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty()) texts << label->text();
    return texts;
}

TEST(OnboardingFirstRun, ALaunchWalksThroughTheStepsToAWatchedFolderAndTheEditor) {
    Animations::setEnabled(false);
    FirstRun run;
    {
        test::LogCapture log;
        AppEnvironment& env = run.make();
        env.didFinishLaunching();
        OnboardingView* view = onboardingWindow(env);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(env.editorWindow().window(), nullptr) << "no editor before onboarding";
        for (const test::LogLine& line : log.lines())
            EXPECT_EQ(line.message.find("not available yet"), std::string::npos) << line.message;

        // Welcome, then "Yes": the dedicated folder is made and watched, the
        // screenshot settings point at it.
        pressReturn(*view);
        ASSERT_EQ(view->step(), 1);
        pressReturn(*view);
        ASSERT_EQ(view->step(), 2) << (view->folderError() ? view->folderError()->toStdString() : "");
        const std::string folder = run.homePath() + "/Pictures/Screenshots";
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        {
            const AppPreferences stored =
                UserDefaultsPreferencesStore(CoreServices().defaultsDomain(Log::subsystem)).load();
            ASSERT_TRUE(stored.sourceFolder.has_value());
            EXPECT_EQ(stored.sourceFolder->path(), folder);
            EXPECT_TRUE(stored.systemScreenshotBackup.has_value()) << "the earlier screenshot settings are kept";
            // A fresh store over the settings file: the folder under both
            // location keys, files under both target keys, no thumbnail.
            const std::optional<SystemScreenshotPreferences> settings = CoreServices().screenshotPreferences();
            ASSERT_TRUE(settings.has_value());
            for (const char* key : {screenshot_keys::location, screenshot_keys::screenshotLocation})
                EXPECT_EQ(settings->string(key), folder) << key;
            for (const char* key : {screenshot_keys::target, screenshot_keys::screenshotTarget})
                EXPECT_EQ(settings->string(key), std::string("file")) << key;
            EXPECT_EQ(settings->boolean(screenshot_keys::thumbnail), std::optional<bool>(false));
        }

        // On capture: the picker's card for doing nothing after a capture but its record.
        auto* picker = view->stepContent(2)->findChild<CaptureActionPicker*>();
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->card(CaptureAction::none), nullptr);
        picker->card(CaptureAction::none)->click();
        ASSERT_TRUE(test::runUntil([&] {
            return UserDefaultsPreferencesStore(CoreServices().defaultsDomain(Log::subsystem)).load().captureAction ==
                   CaptureAction::none;
        }));
        EXPECT_EQ(env.preferences().preferences().captureAction, CaptureAction::none);
        pressReturn(*view);
        ASSERT_EQ(view->step(), 3);
        EXPECT_TRUE(env.preferences().preferences().watchingEnabled);
        EXPECT_TRUE(UserDefaultsPreferencesStore(CoreServices().defaultsDomain(Log::subsystem)).load().watchingEnabled);
        ASSERT_TRUE(test::runUntil([&] { return env.capture().status().is(WatcherStatus::Kind::watching); }, std::chrono::seconds(30)));
        EXPECT_TRUE(shownTexts(view->stepContent(3)).contains(QStringLiteral("Waiting for a screenshot…")))
            << shownTexts(view->stepContent(3)).join(" | ").toStdString();

        // A screenshot arrives: the test succeeds and it is recorded.
        const std::string source = run.f.dir.path() + "/shot.png";
        test::solid(64, 48, {200, 40, 40}).write_to_file(source.c_str());
        std::filesystem::rename(source, folder + "/Screenshot 1.png");
        ASSERT_TRUE(test::runUntil(
            [&] { return env.capture().testCapture().is(TestCaptureState::Kind::succeeded); },
            std::chrono::seconds(30)));
        EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Continue"));
        EXPECT_TRUE(view->primaryButton()->isProminent());
        EXPECT_TRUE(shownTexts(view->stepContent(3)).contains(QStringLiteral("It works! Tavrelo got your screenshot.")))
            << shownTexts(view->stepContent(3)).join(" | ").toStdString();
        EXPECT_FALSE(shownTexts(view->stepContent(3)).contains(QStringLiteral("Waiting for a screenshot…")));
        ASSERT_TRUE(test::runUntil(
            [&] {
                const auto records = test::runUntilDone(env.history()->allRecords());
                return records && records->size() == 1;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(env.editorWindow().window(), nullptr);

        pressReturn(*view);
        ASSERT_EQ(view->step(), 4);
        const QPointer<OnboardingView> gone(view);
        pressReturn(*view);
        EXPECT_TRUE(env.preferences().preferences().hasCompletedOnboarding);
        {
            const AppPreferences stored =
                UserDefaultsPreferencesStore(CoreServices().defaultsDomain(Log::subsystem)).load();
            EXPECT_TRUE(stored.hasCompletedOnboarding);
            EXPECT_TRUE(stored.watchingEnabled);
        }
        EXPECT_FALSE(view->isVisible());
        // Deleted once its turn ends: a later open makes a new window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
        ASSERT_NE(env.editorWindow().window(), nullptr);
        EXPECT_TRUE(env.editorWindow().window()->isVisible());
        test::runUntilDone(env.capture().shutdown());
        run.f.environment.reset();
    }
    // The next launch opens the editor, not the onboarding window.
    AppEnvironment& again = run.make();
    again.didFinishLaunching();
    EXPECT_EQ(onboardingWindow(again), nullptr);
    ASSERT_NE(again.editorWindow().window(), nullptr);
    EXPECT_TRUE(again.editorWindow().window()->isVisible());
}

TEST(OnboardingFirstRun, ClosedUnfinishedItComesBackAtItsStepAndAfterDoneNothingOpens) {
    Animations::setEnabled(false);
    FirstRun run;
    AppEnvironment& env = run.make();
    env.didFinishLaunching();
    QPointer<OnboardingView> view = onboardingWindow(env);
    ASSERT_NE(view, nullptr);
    pressReturn(*view);
    pressReturn(*view);
    ASSERT_EQ(view->step(), 2) << (view->folderError() ? view->folderError()->toStdString() : "");

    // Closed from the title bar: hidden, not finished.
    EXPECT_TRUE(view->close());
    EXPECT_FALSE(view->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(view.isNull()) << "closing without finishing keeps the window";
    EXPECT_FALSE(env.preferences().preferences().hasCompletedOnboarding);
    env.reopen();
    EXPECT_EQ(onboardingWindow(env), view.data()) << "the same window";
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->step(), 2);
    EXPECT_EQ(env.editorWindow().window(), nullptr);

    // Done: the window goes for good.
    view->goToStep(OnboardingView::stepCount - 1);
    pressReturn(*view);
    ASSERT_TRUE(env.preferences().preferences().hasCompletedOnboarding);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(view.isNull());
    ASSERT_NE(env.editorWindow().window(), nullptr);

    // A stale request to open it afterwards shows nothing: the new window is
    // never on screen and goes away on its own.
    const QPointer<QWidget> stale = env.windows().open(AppWindow::onboarding);
    ASSERT_NE(stale, nullptr);
    EXPECT_FALSE(stale->isVisible());
    EXPECT_TRUE(stale->windowHandle() == nullptr || !stale->windowHandle()->isVisible());
    ASSERT_TRUE(test::runUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return stale.isNull();
    }));
    // Asking to reopen the application brings the editor, not onboarding.
    env.reopen();
    EXPECT_EQ(onboardingWindow(env), nullptr);
    EXPECT_TRUE(env.editorWindow().window()->isVisible());
}

} // namespace
