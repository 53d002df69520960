/*
 * Checks the login item switch, its approval row and its error line against a fake service. Each
 * test sets the service's state, builds a model over it and then the controls over the model, and
 * clicks the real switch. A click travels through the model to the service, and the result comes
 * back as what the three rows show. The fixture keeps the service and the URL opener, so a test
 * can change the system's answer midway and count the calls made.
 */
#include "SettingsFixtures.h"

#include "Platform/SystemSettingsPanes.h"
#include "System/LoginItemModel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SwitchButton.h"
#include "Settings/LoginItemControls.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/TrailingSwitchRow.h"
#include "support/FakeLoginItemService.h"
#include "support/FakeUrlOpener.h"

#include <QSignalSpy>
#include <QTest>

using namespace tavrelo;
using namespace tavrelo::app;
using tavrelo::test::FakeLoginItemService;

namespace {

class LoginControls : public test::SettingsTest {
protected:
    // Shared with the model, so a test can still change the state and read the counters once the
    // model holds it.
    std::shared_ptr<FakeLoginItemService> service = std::make_shared<FakeLoginItemService>();
    test::FakeUrlOpener opener;
    // Declared after opener, because members are built in declaration order and panes is built
    // from opener.
    SystemSettingsPanes panes{opener, QStringLiteral("/tmp/tavrelo-test-autostart")};

    void click(LoginItemControls& controls) { QTest::mouseClick(controls.switchRow()->switchButton(), Qt::LeftButton); }
};

TEST_F(LoginControls, WaitingForApprovalShowsOnWithTheApprovalRow) {
    service->current = LoginItemStatus::requiresApproval;
    LoginItemModel model(service);
    LoginItemControls controls(model, panes);
    controls.show();
    EXPECT_TRUE(controls.switchRow()->isChecked());
    EXPECT_TRUE(controls.approvalRow()->isVisible());
    EXPECT_FALSE(controls.errorLine()->isVisible());

    // The approval button opens the folder as a file URL through the opener, which records it
    // instead of launching anything.
    QTest::mouseClick(controls.approvalButton(), Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(opener.opened.front(), QUrl::fromLocalFile(QStringLiteral("/tmp/tavrelo-test-autostart")));

    // Switching off unregisters.
    click(controls);
    EXPECT_EQ(service->unregisterCalls, 1);
    EXPECT_FALSE(controls.switchRow()->isChecked());
    EXPECT_FALSE(controls.approvalRow()->isVisible());
}

TEST_F(LoginControls, ARefusedRegistrationShowsTheSystemsTextAndStaysOff) {
    service->current = LoginItemStatus::unavailable;
    LoginItemModel model(service);
    LoginItemControls controls(model, panes);
    controls.resize(260, 200);
    controls.show();
    EXPECT_FALSE(controls.switchRow()->isChecked());
    EXPECT_FALSE(controls.approvalRow()->isVisible());

    // One failure serves one call: the second click below succeeds although nothing clears it
    // here.
    service->nextFailure = LoginItemError{"Not a directory: a very long explanation of what the system refused here"};
    click(controls);
    EXPECT_EQ(service->registerCalls, 1);
    EXPECT_FALSE(controls.switchRow()->isChecked());
    ASSERT_TRUE(controls.errorLine()->isVisible());
    EXPECT_TRUE(controls.errorLine()->text().contains(
        QStringLiteral("Not a directory: a very long explanation of what the system refused here")));
    // The line wraps rather than being cut at the narrow width.
    EXPECT_TRUE(controls.errorLine()->hasHeightForWidth());
    // 240 lies below the widget's width of 260, and a height above two font heights means the long
    // text really takes several lines.
    EXPECT_GT(controls.errorLine()->heightForWidth(240), controls.errorLine()->fontMetrics().height() * 2);

    // A successful change removes the line.
    click(controls);
    EXPECT_TRUE(controls.switchRow()->isChecked());
    EXPECT_FALSE(controls.errorLine()->isVisible());
}

TEST_F(LoginControls, TheShownStateCostsNoServiceCallAndEachShowAsksAgain) {
    service->current = LoginItemStatus::enabled;
    LoginItemModel model(service);
    LoginItemControls controls(model, panes);
    QSignalSpy status(&model, &LoginItemModel::statusChanged);
    // Taken after the model and the controls are built, so reads made while building them don't
    // count.
    const int reads = service->statusCalls;
    controls.show();
    EXPECT_EQ(service->statusCalls, reads + 1);

    // The model's own value: no service call, no refresh.
    model.setEnabled(model.isOn());
    EXPECT_EQ(service->registerCalls + service->unregisterCalls, 0);
    EXPECT_EQ(service->statusCalls, reads + 1);

    // Changed outside: the next show asks and shows it.
    service->current = LoginItemStatus::disabled;
    controls.hide();
    controls.show();
    EXPECT_EQ(service->statusCalls, reads + 2);
    EXPECT_FALSE(controls.switchRow()->isChecked());
    // Two shows and one setEnabled() give a single signal: the first show finds the state
    // unchanged, and only the second finds enabled turned into disabled.
    EXPECT_EQ(status.count(), 1);
}

} // namespace
