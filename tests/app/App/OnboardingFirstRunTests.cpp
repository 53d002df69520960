// A first launch walked through the onboarding window over the real stores,
// controller, intake, pipeline, history and autostart entry in temporary
// folders: only the desktop's notification service and system events are
// stand-ins, as offscreen has no desktop.
#include "App/AppEnvironment.h"
#include "App/Startup.h"
#include "Composition/CoreServices.h"
#include "Logging/Log.h"
#include "Editor/Views/EditorWindowController.h"
#include "Preferences/PreferencesStore.h"
#include "UI/Kit/Animations.h"
#include "Onboarding/OnboardingView.h"
#include "UI/Kit/PillButton.h"
#include "EnvironmentFixture.h"
#include "support/AsyncTest.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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
        }

        // On capture: nothing happens after a capture but its record.
        env.preferences().update([](AppPreferences& p) { p.captureAction = CaptureAction::none; });
        pressReturn(*view);
        ASSERT_EQ(view->step(), 3);
        EXPECT_TRUE(env.preferences().preferences().watchingEnabled);
        ASSERT_TRUE(test::runUntil([&] { return env.capture().status().is(WatcherStatus::Kind::watching); }, std::chrono::seconds(30)));

        // A screenshot arrives: the test succeeds and it is recorded.
        const std::string source = run.f.dir.path() + "/shot.png";
        test::solid(64, 48, {200, 40, 40}).write_to_file(source.c_str());
        std::filesystem::rename(source, folder + "/Screenshot 1.png");
        ASSERT_TRUE(test::runUntil(
            [&] { return env.capture().testCapture().is(TestCaptureState::Kind::succeeded); },
            std::chrono::seconds(30)));
        EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Continue"));
        EXPECT_TRUE(view->primaryButton()->isProminent());
        EXPECT_EQ(env.editorWindow().window(), nullptr);

        pressReturn(*view);
        ASSERT_EQ(view->step(), 4);
        const QPointer<OnboardingView> gone(view);
        pressReturn(*view);
        EXPECT_TRUE(env.preferences().preferences().hasCompletedOnboarding);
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

} // namespace
