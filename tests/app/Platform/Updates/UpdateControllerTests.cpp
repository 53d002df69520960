/*
 * Checks how UpdateController turns the flags and reports of an update backend into a state,
 * signals and log lines. A shared FakeUpdateBackend plays the service: tests set its fields before
 * the controller is built or fire its reports afterwards, then read back what reached it. A
 * successful start leads from unavailable to idle, and a downloaded report leads on to ready to
 * install. The log is captured before the controller is built, because the constructor already
 * writes to it.
 */
#include "Platform/Updates/UpdateController.h"
#include "support/FakeUpdateBackend.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

const QString key = QStringLiteral("MCowBQYDK2VwAyEAtestkeyforthecontroller0000000000=");

TEST(UpdateController, WithoutAnUpdateServiceOrAKeyItStaysUnavailableAndTouchesNothing) {
    struct Row {
        const char* what;
        bool backend;
        QString key;
        std::string line;
    };
    const std::vector<Row> rows{
        {"no backend", false, key, "Updates are disabled: this build has no update service"},
        {"empty key", true, {}, "Updates are disabled: this build has no update-signing public key"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto fake = std::make_shared<test::FakeUpdateBackend>();
        test::LogCapture log;
        UpdateController controller(row.backend ? fake : nullptr, row.key);
        EXPECT_EQ(controller.state(), UpdateState::unavailable());
        controller.setAutomaticUpdates(true);
        controller.checkForUpdates();
        EXPECT_FALSE(controller.automaticUpdatesEnabled());
        // In the second row the backend is handed over, yet it must see no call at all: an empty
        // key has to stop the controller before it starts the service.
        EXPECT_EQ(fake->calls, 0);
        EXPECT_FALSE(fake->checks);
        // One line only, although the switch and a check were tried as well: the reason is logged
        // once and the later calls stay silent.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].category, "app");
        EXPECT_EQ(log.lines()[0].level, QtInfoMsg);
        EXPECT_EQ(log.lines()[0].message, row.line);
    }
}

TEST(UpdateController, AFailedStartIsLoggedAndStaysUnavailable) {
    auto fake = std::make_shared<test::FakeUpdateBackend>();
    fake->startError = "no feed";
    test::LogCapture log;
    UpdateController controller(fake, key);
    EXPECT_EQ(controller.state(), UpdateState::unavailable());
    EXPECT_TRUE(log.contains("app", "Updater failed to start: no feed"));
    // The start was attempted here, so the backend may already have been called. The count is
    // taken now and compared, where the test above can expect 0.
    const int before = fake->calls;
    controller.setAutomaticUpdates(true);
    controller.checkForUpdates();
    EXPECT_EQ(fake->calls, before);
    // A report arriving anyway does not lead out of unavailable into idle.
    fake->reports.cycleFinished();
    EXPECT_EQ(controller.state(), UpdateState::unavailable());
}

TEST(UpdateController, AutomaticUpdatesNeedBothFlagsAndTogglingSetsBoth) {
    auto fake = std::make_shared<test::FakeUpdateBackend>();
    fake->checks = true;
    fake->downloads = false;
    UpdateController controller(fake, key);
    EXPECT_EQ(controller.state(), UpdateState::idle());
    // Checking without downloading does not count as automatic, so the mixed flags read as off.
    EXPECT_FALSE(controller.automaticUpdatesEnabled());

    QSignalSpy enabled(&controller, &UpdateController::automaticUpdatesEnabledChanged);
    controller.setAutomaticUpdates(true);
    EXPECT_TRUE(fake->checks);
    EXPECT_TRUE(fake->downloads);
    EXPECT_TRUE(controller.automaticUpdatesEnabled());
    // Setting the value it already has must not emit, so the count stays at 1; switching off
    // afterwards brings it to 2.
    controller.setAutomaticUpdates(true);
    EXPECT_EQ(enabled.count(), 1);
    controller.setAutomaticUpdates(false);
    EXPECT_FALSE(fake->checks);
    EXPECT_FALSE(fake->downloads);
    EXPECT_EQ(enabled.count(), 2);

    // With checking off, the download flag is not read.
    const int reads = fake->downloadFlagReads;
    fake->reports.cycleFinished();
    EXPECT_EQ(fake->downloadFlagReads, reads);

    // A check asked for by the user still reaches the backend while automatic updates are off.
    controller.checkForUpdates();
    EXPECT_EQ(fake->userChecks, 1);
}

TEST(UpdateController, TheLastCheckNotifiesOnlyWhenItChanges) {
    auto fake = std::make_shared<test::FakeUpdateBackend>();
    UpdateController controller(fake, key);
    QSignalSpy checked(&controller, &UpdateController::lastCheckChanged);
    // The fake's check date is untouched since the start, so this report brings nothing new and
    // emits nothing.
    fake->reports.cycleFinished();
    EXPECT_EQ(checked.count(), 0);
    fake->checked = Date(800'000'000.0);
    fake->reports.cycleFinished();
    EXPECT_EQ(checked.count(), 1);
    EXPECT_EQ(controller.lastCheck(), Date(800'000'000.0));
    // The same date reported a second time is no change, so the count stays at 1.
    fake->reports.cycleFinished();
    EXPECT_EQ(checked.count(), 1);
}

TEST(UpdateController, TheLatestDownloadedUpdateIsTheOneInstalled) {
    auto fake = std::make_shared<test::FakeUpdateBackend>();
    test::LogCapture log;
    UpdateController controller(fake, key);
    QSignalSpy state(&controller, &UpdateController::stateChanged);
    std::vector<std::string> installed;
    // Each report carries the install action for its own version. The second one must replace both
    // the shown version and the stored action, or the user would be offered 2.0 and get 1.5.
    fake->reports.downloaded("1.5", [&] { installed.push_back("1.5"); });
    fake->reports.downloaded("2.0", [&] { installed.push_back("2.0"); });
    EXPECT_EQ(controller.state(), UpdateState::readyToInstall("2.0"));
    EXPECT_NE(controller.state(), UpdateState::readyToInstall("1.5"));
    EXPECT_EQ(state.count(), 2);
    ASSERT_TRUE(controller.installNow());
    // installNow returns the action without running it, hence the second pair of parentheses. The
    // ASSERT above keeps an empty function from being called.
    controller.installNow()();
    EXPECT_EQ(installed, std::vector<std::string>{"2.0"});
    EXPECT_TRUE(log.contains("app", "Update 2.0 downloaded and verified"));
    // Nothing leads back from a waiting update to idle.
    fake->reports.cycleFinished();
    EXPECT_EQ(controller.state(), UpdateState::readyToInstall("2.0"));
}

TEST(UpdateController, TheVersionTextIsThisBuildsVersion) {
    EXPECT_EQ(UpdateController::currentVersionText(), QStringLiteral(TAVRELO_VERSION));
    // Catches a version macro that is defined but empty, which the comparison above would accept.
    EXPECT_FALSE(UpdateController::currentVersionText().isEmpty());
}

} // namespace
