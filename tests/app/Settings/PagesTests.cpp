/*
 * Tests the General and Editor pages, the update card and the update banner as single widgets,
 * without the settings window around them. Preferences live in a memory domain, and the login item
 * service, updater and URL opener are fakes, so each test can follow a click to the model, the
 * policy or the backend and back to what the widget shows. Fakes are set up before the widget is
 * built when its first state matters. Reports from the fake updater are followed by
 * processEvents() before the texts are read.
 */
#include "SettingsFixtures.h"

#include "UI/ActivationPolicy.h"
#include "Platform/SystemSettingsPanes.h"
#include "System/LoginItemModel.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SwitchButton.h"
#include "Settings/EditorSettingsView.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/LoginItemControls.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/TrailingSwitchRow.h"
#include "Editor/Views/UpdateBanner.h"
#include "Settings/UpdateSettingsCard.h"
#include "support/FakeLoginItemService.h"
#include "support/FakeUrlOpener.h"
#include "support/VisibleTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Holds all that the General page is built from. The page is declared last and so destroyed first,
// while the model, policy, updates and panes it was given still exist. Call build() before open(),
// since open() uses the page pointer.
struct GeneralFixture {
    test::MemoryPreferences prefs;
    std::shared_ptr<test::FakeLoginItemService> service = std::make_shared<test::FakeLoginItemService>();
    LoginItemModel loginItem{service};
    ActivationPolicy policy;
    std::shared_ptr<test::FakeUpdateBackend> backend = std::make_shared<test::FakeUpdateBackend>();
    // With false the controller gets a null backend, so the page's update part has no updater
    // behind it.
    std::unique_ptr<test::TestUpdates> updates = test::TestUpdates::make(backend, false);
    test::FakeUrlOpener opener;
    SystemSettingsPanes panes{opener, QStringLiteral("/tmp/tavrelo-test-autostart")};
    std::unique_ptr<GeneralSettingsView> page;

    // Kept apart from open() so that a test can change preferences or the policy before the page
    // exists, or read a counter between building and showing. Returns the fixture to allow
    // build().open().
    GeneralFixture& build() {
        page = std::make_unique<GeneralSettingsView>(prefs.model, loginItem, policy, *updates, panes);
        page->resize(600, page->sizeHint().height());
        return *this;
    }
    // No settings window holds the page here, so its shown() is called by hand after show().
    void open() {
        page->show();
        page->shown();
    }
};

class GeneralPage : public test::SettingsTest {};

TEST_F(GeneralPage, OpeningThePageLeavesThePolicyAlone) {
    GeneralFixture f;
    // The stored choice now disagrees with the policy, which is still regular. Opening the page
    // must not bring them into line; only a change of the setting does that.
    f.prefs.start([](AppPreferences& p) { p.showInDock = false; });
    f.build().open();
    EXPECT_EQ(f.policy.changes(), 0);
    EXPECT_EQ(f.policy.current(), ActivationPolicy::Kind::regular);
    EXPECT_EQ(test::visibleTextsNamingTheMac(f.page.get()), QStringList());
}

TEST_F(GeneralPage, TheTaskBarSwitchHandsThePolicyOverOnce) {
    GeneralFixture f;
    f.build().open();
    EXPECT_FALSE(f.page->trayCaption()->isVisible());

    // One click has two effects: the policy becomes accessory, and the tray switch is locked on,
    // because without a task bar icon the tray icon has to stay.
    QTest::mouseClick(f.page->dockSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_EQ(f.policy.changes(), 1);
    EXPECT_EQ(f.policy.current(), ActivationPolicy::Kind::accessory);
    EXPECT_FALSE(f.page->traySwitch()->isEnabled());
    EXPECT_TRUE(f.page->traySwitch()->isChecked());
    EXPECT_TRUE(f.page->trayCaption()->isVisible());
    EXPECT_TRUE(f.page->trayCaption()->text().contains(QStringLiteral("still show in the task bar")));

    // Another field changing: no hand-over.
    f.prefs.model.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::ten; });
    // The update above changes the preferences but not showInDock, so a page that reacted to every
    // preferences change by setting the policy would count 2 here.
    EXPECT_EQ(f.policy.changes(), 1);

    QTest::mouseClick(f.page->dockSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_EQ(f.policy.changes(), 2);
    EXPECT_EQ(f.policy.current(), ActivationPolicy::Kind::regular);
    EXPECT_TRUE(f.page->traySwitch()->isEnabled());
    EXPECT_FALSE(f.page->trayCaption()->isVisible());
}

TEST_F(GeneralPage, APolicyThatAlreadyMatchesIsNotSetAgain) {
    GeneralFixture f;
    // Set before the page is built: the count is 1 and the kind is already accessory when the
    // click turns the task bar icon off and asks for that same kind.
    f.policy.set(ActivationPolicy::Kind::accessory);
    f.build().open();
    QTest::mouseClick(f.page->dockSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_EQ(f.policy.changes(), 1); // only the one made above
    EXPECT_EQ(f.policy.current(), ActivationPolicy::Kind::accessory);
}

TEST_F(GeneralPage, EachShowOfThePageAsksTheLoginItemAgainTwice) {
    GeneralFixture f;
    f.build();
    // Read between build() and open(), so status calls made while the page is built are left out
    // and the difference is due to showing alone.
    const int before = f.service->statusCalls;
    f.open(); // the page's shown() and the controls' own show
    EXPECT_EQ(f.service->statusCalls, before + 2);
    EXPECT_FALSE(f.page->loginControls()->switchRow()->isChecked());
}

TEST_F(GeneralPage, AFailedSaveShowsTheRedLineUntilTheNextSave) {
    GeneralFixture f;
    f.build().open();
    EXPECT_FALSE(f.page->saveError()->isVisible());
    // This failure stays in force until it is set to nullopt, so every save up to then fails.
    f.prefs.domain->setWriteFailure(DefaultsWriteError{.errorNumber = EROFS, .detail = "preferences"});
    QTest::mouseClick(f.page->traySwitch()->switchButton(), Qt::LeftButton);
    EXPECT_TRUE(f.page->saveError()->isVisible());
    EXPECT_EQ(f.page->saveError()->label()->text(), QString::fromStdString(*f.prefs.model.lastSaveError()));
    f.prefs.domain->setWriteFailure(std::nullopt);
    // This click changes the setting back, which makes a new save. Clearing the failure alone
    // would not remove the line, as it is the save that succeeds which does.
    QTest::mouseClick(f.page->traySwitch()->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(f.page->saveError()->isVisible());
}

class EditorPage : public test::SettingsTest {};

TEST_F(EditorPage, OffersTheLimitsAndReturnActionsInOrder) {
    test::MemoryPreferences prefs;
    EditorSettingsView page(prefs.model);
    // Reads a picker into pairs of text and stored number, in list order, so one comparison covers
    // wording, values and order. The item data holds the enum value as an int.
    auto items = [](const QComboBox* combo) {
        std::vector<std::pair<QString, int>> out;
        for (int i = 0; i < combo->count(); ++i) out.emplace_back(combo->itemText(i), combo->itemData(i).toInt());
        return out;
    };
    using Items = std::vector<std::pair<QString, int>>;
    // For the limits the enum value equals the number shown, so "15" carries 15.
    EXPECT_EQ(items(page.tabLimit()), (Items{{"3", 3}, {"5", 5}, {"10", 10}, {"15", 15}, {"20", 20}}));
    EXPECT_EQ(items(page.returnKey()),
              (Items{{"Copy result and hide editor", static_cast<int>(ReturnKeyAction::copyAndHide)},
                     {"Copy result", static_cast<int>(ReturnKeyAction::copyOnly)},
                     {"Do nothing", static_cast<int>(ReturnKeyAction::doNothing)}}));
    EXPECT_EQ(page.tabLimit()->accessibleName(), QStringLiteral("Maximum recent tabs"));
    EXPECT_EQ(page.returnKey()->accessibleName(), QStringLiteral("Return key"));
    EXPECT_EQ(page.tabLimit()->sizeAdjustPolicy(), QComboBox::AdjustToContents);
}

TEST_F(EditorPage, OnlyANewChoiceIsStored) {
    test::MemoryPreferences prefs;
    EditorSettingsView page(prefs.model);
    page.resize(600, page.sizeHint().height());
    page.show();
    QSignalSpy changes(&prefs.model, &PreferencesModel::preferencesChanged);
    // The signal is emitted by hand, as if the user had picked the entry that is already current.
    // That must not reach the store.
    Q_EMIT page.tabLimit()->activated(page.tabLimit()->currentIndex());
    EXPECT_EQ(prefs.writes(), 0);
    EXPECT_EQ(changes.count(), 0);

    // Emitting activated() does not itself move the picker's current entry. The text "5" checked
    // below therefore shows that the choice went into the model and came back to the picker.
    Q_EMIT page.tabLimit()->activated(page.tabLimit()->findData(5));
    EXPECT_EQ(prefs.writes(), 1);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(prefs.stored().recentTabLimit, RecentTabLimit::five);
    EXPECT_EQ(page.tabLimit()->currentText(), QStringLiteral("5"));

    // The picker keeps its natural width at the trailing edge, 12 or more from its text.
    QWidget* row = page.tabLimit()->parentWidget();
    // The width equals the size hint, so spare room in the row goes elsewhere and the picker isn't
    // stretched. Both right edges below use QRect::right(), the last column inside, and can be
    // compared directly.
    EXPECT_EQ(page.tabLimit()->width(), page.tabLimit()->sizeHint().width());
    EXPECT_EQ(page.tabLimit()->geometry().right(), row->contentsRect().right());
    EXPECT_FALSE(page.saveError()->isVisible());
}

TEST_F(EditorPage, AFailedSaveShowsTheSystemsTextInTheRedLineUntilTheNextSave) {
    test::MemoryPreferences prefs;
    EditorSettingsView page(prefs.model);
    page.resize(600, page.sizeHint().height());
    page.show();
    EXPECT_FALSE(page.saveError()->isVisible());
    // Kept in a variable so that the line's text can be compared with the message of this very
    // error.
    const DefaultsWriteError failure{.errorNumber = ENOSPC, .detail = "preferences.json"};
    prefs.domain->setWriteFailure(failure);
    Q_EMIT page.tabLimit()->activated(page.tabLimit()->findData(10));
    EXPECT_TRUE(page.saveError()->isVisible());
    EXPECT_EQ(page.saveError()->label()->text(), QString::fromStdString(failure.message())) << "verbatim";
    // Kept for this run although not saved.
    EXPECT_EQ(prefs.model.preferences().recentTabLimit, RecentTabLimit::ten);
    EXPECT_EQ(page.tabLimit()->currentText(), QStringLiteral("10"));
    // The next save that succeeds, of another setting, takes the line away.
    prefs.domain->setWriteFailure(std::nullopt);
    // A different setting is changed on purpose: the limit of 10 that failed to save must reach
    // the store along with the return key action.
    Q_EMIT page.returnKey()->activated(page.returnKey()->findData(static_cast<int>(ReturnKeyAction::doNothing)));
    EXPECT_FALSE(page.saveError()->isVisible());
    EXPECT_EQ(prefs.stored().returnKeyAction, ReturnKeyAction::doNothing);
    EXPECT_EQ(prefs.stored().recentTabLimit, RecentTabLimit::ten) << "the whole record is saved";
}

class UpdateCard : public test::SettingsTest {
protected:
    std::shared_ptr<test::FakeUpdateBackend> backend = std::make_shared<test::FakeUpdateBackend>();
};

// Counts the labels at any depth below body that are not hidden. It asks isHidden() because
// isVisible() is false for every child of a widget that has not been shown, as with the card in
// the next test.
int labelsIn(const QWidget* body) {
    int count = 0;
    for (const QLabel* label : body->findChildren<QLabel*>())
        if (!label->isHidden()) ++count;
    return count;
}

TEST_F(UpdateCard, WithoutAnUpdaterItIsOneLine) {
    auto updates = test::TestUpdates::make(backend, false);
    UpdateSettingsCard card(*updates);
    EXPECT_EQ(labelsIn(card.body()), 1);
    EXPECT_EQ(card.body()->findChildren<TrailingSwitchRow*>().size(), 0);
    EXPECT_EQ(card.body()->findChildren<PillButton*>().size(), 0);
    // Without an updater there is no switch at all, so automaticSwitch() returns null and callers
    // have to check it.
    EXPECT_EQ(card.automaticSwitch(), nullptr);
    EXPECT_TRUE(card.body()->findChild<QLabel*>()->text().contains(QStringLiteral("Updates aren't available")));
}

TEST_F(UpdateCard, FollowsTheUpdaterFromIdleToReady) {
    auto updates = test::TestUpdates::make(backend, true);
    UpdateSettingsCard card(*updates);
    card.resize(560, card.sizeHint().height());
    card.show();
    ASSERT_NE(card.automaticSwitch(), nullptr);
    // Collects the visible texts anew on each call, since the card changes between the checks.
    auto texts = [&] { return test::visibleTexts(card.body()).join(QStringLiteral(" | ")); };
    EXPECT_TRUE(texts().contains(QStringLiteral("Check Now")));
    EXPECT_FALSE(texts().contains(QStringLiteral("Last checked")));
    EXPECT_TRUE(texts().contains(UpdateSettingsCard::updateHost()));

    // "Check Now": one check the user asked for.
    QTest::mouseClick(card.button(), Qt::LeftButton);
    EXPECT_EQ(backend->userChecks, 1);

    // After a check the status gains the last-check line.
    backend->checked = Date::fromUnixSeconds(1'700'000'000);
    backend->reports.cycleFinished();
    QApplication::processEvents();
    EXPECT_TRUE(texts().contains(QStringLiteral("Last checked: ")));

    // Ready: the ready label and the prominent install button; switch and explanation stay.
    bool installed = false;
    // The report brings the version and the action that installs it. The card's button, which
    // asked for a check before, now runs this action, as the flag shows at the end.
    backend->reports.downloaded(QStringLiteral("2.1"), [&] { installed = true; });
    QApplication::processEvents();
    EXPECT_TRUE(texts().contains(QStringLiteral("Tavrelo 2.1 is ready to install")));
    EXPECT_FALSE(texts().contains(QStringLiteral("Check Now")));
    EXPECT_TRUE(card.button()->isProminent());
    // Asked for again after the change of state, so the check holds whether or not the card made
    // new widgets for it.
    ASSERT_NE(card.automaticSwitch(), nullptr);
    EXPECT_TRUE(texts().contains(UpdateSettingsCard::updateHost()));
    QTest::mouseClick(card.button(), Qt::LeftButton);
    EXPECT_TRUE(installed);
}

TEST_F(UpdateCard, TheSwitchShowsAndSetsBothFlags) {
    // Both flags are set before the controller and the card are made, so the card starts with its
    // switch on.
    backend->checks = true;
    backend->downloads = true;
    auto updates = test::TestUpdates::make(backend, true);
    UpdateSettingsCard card(*updates);
    card.show();
    ASSERT_TRUE(card.automaticSwitch()->isChecked());
    // A single click has to clear both flags, checks and downloads.
    QTest::mouseClick(card.automaticSwitch()->switchButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(backend->checks);
    EXPECT_FALSE(backend->downloads);
    EXPECT_FALSE(card.automaticSwitch()->isChecked());

    // Only one flag on is not "automatic": the switch shows off.
    backend->checks = true;
    // Downloads is still false from the click above, so the flags are now true and false. The flag
    // was set straight on the backend, and the report gives the card its reason to look again.
    backend->reports.cycleFinished();
    QApplication::processEvents();
    EXPECT_FALSE(card.automaticSwitch()->isChecked());
}

/// A banner in a column of `host` with no margins, as the editor's banner row holds it.
UpdateBanner* hosted(QWidget& host, UpdateController& updates) {
    // The layout installs itself on host, and addWidget() makes banner a child of host, which then
    // owns it. The callers declare the controller before host, so the banner goes first and its
    // controller after it.
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new UpdateBanner(updates);
    column->addWidget(banner);
    return banner;
}

class Banner : public test::SettingsTest {
protected:
    std::shared_ptr<test::FakeUpdateBackend> backend = std::make_shared<test::FakeUpdateBackend>();
};

TEST_F(Banner, IsHiddenAndTakesNoRoomUnlessAnUpdateIsReady) {
    // The updater is available but idle, which shows that an updater alone does not bring the
    // banner up.
    auto updates = test::TestUpdates::make(backend, true);
    QWidget host;
    auto* banner = hosted(host, *updates);
    host.show();
    EXPECT_FALSE(banner->isVisible());
    // A hidden widget takes no room in a layout, and the column has no margins, so the height is
    // exactly 0.
    EXPECT_EQ(host.sizeHint().height(), 0);
}

TEST_F(Banner, ANarrowBannerShortensItsTextNotItsButton) {
    auto updates = test::TestUpdates::make(backend, true);
    QWidget host;
    auto* banner = hosted(host, *updates);
    // The ready state is set directly, with no downloaded report, so the controller has a version
    // to show but no install action. The last part of the test relies on that.
    updates->setState(UpdateState::readyToInstall(QStringLiteral("2.1.0 (a rather long build name)")));
    host.resize(300, host.sizeHint().height());
    host.show();
    QApplication::processEvents();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->width(), 300);
    // The button keeps its full size hint at a width of 300, so the label alone gives up room.
    EXPECT_EQ(banner->button()->size(), banner->button()->sizeHint());
    EXPECT_TRUE(banner->label()->isElided());
    EXPECT_TRUE(banner->label()->shownText().endsWith(QStringLiteral("…")));
    // The text keeps its beginning and ends in the ellipsis, so it is cut at the end and not in
    // the middle.
    EXPECT_TRUE(banner->label()->shownText().startsWith(QStringLiteral("Tav")));
    EXPECT_LE(banner->button()->geometry().right(), banner->panelRect().right());

    // No install action: a click does nothing (and does not crash).
    ASSERT_FALSE(updates->installNow());
    QTest::mouseClick(banner->button(), Qt::LeftButton);
    EXPECT_TRUE(banner->isVisible());
}

} // namespace
