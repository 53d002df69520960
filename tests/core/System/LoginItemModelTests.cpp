/*
 * Checks LoginItemModel against a fake service whose status and failures the tests set and whose
 * call counters they read. A test usually prepares the fake, builds the model, attaches signal
 * spies, then calls setEnabled or refresh and compares counters, signals and log lines. The model
 * already has a status once it is built, so service->current is set before that, unless a later
 * refresh is meant to find a change.
 */
#include "System/LoginItemModel.h"

#include "support/FakeLoginItemService.h"
#include "support/LogCapture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrelo;
using tavrelo::test::FakeLoginItemService;

namespace {

// One row: the status the model starts from, the wish passed to setEnabled, and the exact number
// of register and unregister calls expected from it.
struct SetEnabledCase {
    LoginItemStatus status;
    bool wanted;
    int registers;
    int unregisters;
};

class LoginItemSetEnabled : public ::testing::TestWithParam<SetEnabledCase> {};

TEST_P(LoginItemSetEnabled, CallsTheServiceOnlyWhenTheSwitchWouldChange) {
    const auto c = GetParam();
    auto service = std::make_shared<FakeLoginItemService>();
    service->current = c.status;
    LoginItemModel model(service);
    // A baseline, so that status reads made while the model is built do not count towards those
    // caused by setEnabled.
    const int statusReadsAfterInit = service->statusCalls;

    model.setEnabled(c.wanted);

    EXPECT_EQ(service->registerCalls, c.registers);
    EXPECT_EQ(service->unregisterCalls, c.unregisters);
    const bool called = c.registers + c.unregisters > 0;
    // A no-op does not even refresh; a change always re-reads the status.
    EXPECT_EQ(service->statusCalls - statusReadsAfterInit, called ? 1 : 0);
}

// The rows follow isOn rather than the exact status. requiresApproval counts as on, so wishing
// true calls nothing and wishing false unregisters once; unavailable counts as off, so wishing
// true still registers once.
INSTANTIATE_TEST_SUITE_P(StatusAndWish, LoginItemSetEnabled,
                         ::testing::Values(SetEnabledCase{LoginItemStatus::enabled, true, 0, 0},
                                           SetEnabledCase{LoginItemStatus::enabled, false, 0, 1},
                                           SetEnabledCase{LoginItemStatus::disabled, true, 1, 0},
                                           SetEnabledCase{LoginItemStatus::disabled, false, 0, 0},
                                           SetEnabledCase{LoginItemStatus::requiresApproval, true, 0, 0},
                                           SetEnabledCase{LoginItemStatus::requiresApproval, false, 0, 1},
                                           SetEnabledCase{LoginItemStatus::unavailable, true, 1, 0},
                                           SetEnabledCase{LoginItemStatus::unavailable, false, 0, 0}));

TEST(LoginItemModel, IsOnForEnabledAndRequiresApprovalOnly) {
    const std::vector<std::pair<LoginItemStatus, bool>> table = {{LoginItemStatus::enabled, true},
                                                                 {LoginItemStatus::requiresApproval, true},
                                                                 {LoginItemStatus::disabled, false},
                                                                 {LoginItemStatus::unavailable, false}};
    for (auto [status, on] : table) {
        // A new fake and model for each row, because the status under test is the one picked up at
        // construction; no refresh is called here.
        auto service = std::make_shared<FakeLoginItemService>();
        service->current = status;
        LoginItemModel model(service);
        EXPECT_EQ(model.status(), status);
        EXPECT_EQ(model.isOn(), on);
        EXPECT_FALSE(model.lastErrorDescription().has_value());
    }
}

TEST(LoginItemModel, FailedRegisterShowsAndLogsTheErrorOnceThenASuccessClearsIt) {
    auto service = std::make_shared<FakeLoginItemService>();
    service->nextFailure = LoginItemError{"Permission denied"};
    LoginItemModel model(service);
    QSignalSpy errorSpy(&model, &LoginItemModel::lastErrorDescriptionChanged);
    QSignalSpy statusSpy(&model, &LoginItemModel::statusChanged);
    test::LogCapture log;
    // The system changed its mind meanwhile: the refresh after the failure must show it.
    service->afterRegister.reset();
    const int readsBefore = service->statusCalls;
    service->current = LoginItemStatus::disabled;

    model.setEnabled(true);

    ASSERT_TRUE(model.lastErrorDescription().has_value());
    EXPECT_EQ(*model.lastErrorDescription(), "Permission denied");
    EXPECT_EQ(log.messages("app"), std::vector<std::string>{"Login item change failed: Permission denied"});
    EXPECT_EQ(log.lines().at(0).level, QtCriticalMsg);
    EXPECT_EQ(service->statusCalls - readsBefore, 1);
    EXPECT_EQ(errorSpy.count(), 1);
    // The status was disabled before and after the failed attempt, so the re-read finds nothing to
    // announce.
    EXPECT_EQ(statusSpy.count(), 0);

    // The failure set above served one call only, so this second attempt succeeds and the re-read
    // finds enabled.
    service->afterRegister = LoginItemStatus::enabled;
    model.setEnabled(true);
    EXPECT_FALSE(model.lastErrorDescription().has_value());
    EXPECT_EQ(model.status(), LoginItemStatus::enabled);
    // One signal for setting the error and one for clearing it.
    EXPECT_EQ(errorSpy.count(), 2);
    EXPECT_EQ(statusSpy.count(), 1);
    // Still the single line from the failure: neither the success nor the clearing of the error
    // logs anything.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(LoginItemModel, RefreshNotifiesOnlyWhenTheStatusChanged) {
    auto service = std::make_shared<FakeLoginItemService>();
    LoginItemModel model(service);
    QSignalSpy statusSpy(&model, &LoginItemModel::statusChanged);

    model.refresh();
    model.refresh();
    EXPECT_EQ(statusSpy.count(), 0);

    service->current = LoginItemStatus::requiresApproval;
    model.refresh();
    model.refresh();
    // Of the two refreshes after the change only the first sees a new status; the second finds the
    // same value and stays silent.
    EXPECT_EQ(statusSpy.count(), 1);
    EXPECT_TRUE(model.isOn());
}

TEST(LoginItemModel, RefreshAloneDoesNotClearAnError) {
    auto service = std::make_shared<FakeLoginItemService>();
    service->nextFailure = LoginItemError{"No space left on device"};
    LoginItemModel model(service);
    // Relies on the fake's initial status counting as off; otherwise setEnabled would be a no-op
    // and no error would arise.
    model.setEnabled(true);
    service->current = LoginItemStatus::enabled;
    model.refresh();
    EXPECT_EQ(model.lastErrorDescription(), std::optional<std::string>("No space left on device"));
}

TEST(LoginItemModel, RepeatedFailureWithTheSameTextNotifiesOnce) {
    auto service = std::make_shared<FakeLoginItemService>();
    LoginItemModel model(service);
    QSignalSpy errorSpy(&model, &LoginItemModel::lastErrorDescriptionChanged);
    test::LogCapture log;
    for (int i = 0; i < 2; ++i) {
        // Set again on each pass because a failure is used up by one call.
        service->nextFailure = LoginItemError{"Read-only file system"};
        model.setEnabled(true);
    }
    // The old error must stay in place until the second attempt has ended: clearing it first and
    // setting it again would give three signals. The log still gets a line per attempt.
    EXPECT_EQ(errorSpy.count(), 1);
    EXPECT_EQ(log.messages("app").size(), 2u);
}

} // namespace
