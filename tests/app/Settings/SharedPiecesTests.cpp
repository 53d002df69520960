/*
 * Tests the parts the settings pages are made of: bindings between controls and preferences, the
 * save error line, the switch and its row, and the window that follows its page's height. The
 * binding tests send a choice into a model over memory preferences, then compare the control, the
 * model and the store, with counts of writes and signals. The later tests measure geometry, pixels
 * and show callbacks on real widgets. Animations are switched for the whole process, so a test
 * that turns them off turns them on again.
 */
#include "SettingsFixtures.h"

#include "UI/Kit/Animations.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/SwitchButton.h"
#include "Settings/PreferenceBinding.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsPage.h"
#include "Settings/SettingsView.h"
#include "Settings/TrailingSwitchRow.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

using namespace tavrelo;
using namespace tavrelo::app;
using tavrelo::test::MemoryPreferences;

namespace {

class SettingsPieces : public test::SettingsTest {};

/// A switch row bound to `field`, as the General page has them.
struct BoundSwitch {
    TrailingSwitchRow row;
    // The field is a pointer to member, so the same binding serves any bool of the record. The row
    // is a member and therefore built before the body binds it.
    BoundSwitch(PreferencesModel& model, bool AppPreferences::*field) : row(QStringLiteral("Row")) {
        PreferenceBinding::bindSwitch(row, model, field);
    }
};

TEST_F(SettingsPieces, ASwitchShowsWhatTheModelKeptAfterEveryClick) {
    // One click and its outcome: the two settings before it, the field clicked, the value clicked
    // to, and then what the switch shows, with the writes and signals expected.
    struct Case {
        const char* name;
        bool showInDock;
        bool showMenuBarIcon;
        bool AppPreferences::*clicked;
        bool clickTo;
        bool shownAfter;
        int writes;
        int signals;
    };
    // In the second case the click sets the tray icon to false while the task bar icon is off. The
    // model turns it back to true, which equals the old value, so there are 0 writes and 0
    // signals. The switch already shows off by then, and the binding has to set it back without
    // waiting for a signal.
    const Case cases[] = {
        // The switch's own value: nothing stored, nothing heard.
        {"same value", true, true, &AppPreferences::showMenuBarIcon, true, true, 0, 0},
        // Normalised back: the model keeps the tray icon on and says nothing,
        // yet the switch must show on again.
        {"tray off while task bar off", false, true, &AppPreferences::showMenuBarIcon, false, true, 0, 0},
        {"tray off", true, true, &AppPreferences::showMenuBarIcon, false, false, 1, 1},
        {"task bar off", true, true, &AppPreferences::showInDock, false, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferences prefs;
        // start() does not write, so the counter is still 0 when the click comes, and the spy is
        // made afterwards to miss this change.
        prefs.start([&](AppPreferences& p) {
            p.showInDock = c.showInDock;
            p.showMenuBarIcon = c.showMenuBarIcon;
        });
        BoundSwitch bound(prefs.model, c.clicked);
        QSignalSpy changes(&prefs.model, &PreferencesModel::preferencesChanged);
        // A click reaches the binding as the switch's clicked(checked).
        bound.row.switchButton()->setChecked(c.clickTo);
        // setChecked() does not emit clicked(), so the signal is sent by hand. A mouse click would
        // not do, because it always toggles and could never deliver the switch's own value as the
        // first case needs.
        Q_EMIT bound.row.clicked(c.clickTo);
        EXPECT_EQ(bound.row.isChecked(), c.shownAfter);
        EXPECT_EQ(prefs.model.preferences().*c.clicked, c.shownAfter);
        EXPECT_EQ(prefs.writes(), c.writes);
        EXPECT_EQ(changes.count(), c.signals);
    }
}

TEST_F(SettingsPieces, TurningTheTaskBarIconOffTurnsTheTraySwitchBackOn) {
    MemoryPreferences prefs;
    BoundSwitch dock(prefs.model, &AppPreferences::showInDock);
    BoundSwitch tray(prefs.model, &AppPreferences::showMenuBarIcon);
    // With the task bar icon on, the tray icon may be turned off, and this is stored.
    QTest::mouseClick(tray.row.switchButton(), Qt::LeftButton);
    ASSERT_FALSE(tray.row.isChecked());
    ASSERT_FALSE(prefs.stored().showMenuBarIcon);

    // The click is on the other row. The tray row has to follow through the model, which turns the
    // tray icon back on in the same change.
    QTest::mouseClick(dock.row.switchButton(), Qt::LeftButton);
    EXPECT_FALSE(dock.row.isChecked());
    EXPECT_TRUE(tray.row.isChecked());
    EXPECT_FALSE(prefs.stored().showInDock);
    EXPECT_TRUE(prefs.stored().showMenuBarIcon);
}

TEST_F(SettingsPieces, AFailedSaveKeepsTheValueForThisRunAndTheLineSaysSo) {
    MemoryPreferences prefs;
    SettingsPage page;
    auto* row = new TrailingSwitchRow(QStringLiteral("Row"));
    PreferenceBinding::bindSwitch(*row, prefs.model, &AppPreferences::showMenuBarIcon);
    auto* line = new SaveErrorLine(prefs.model);
    page.add(row);
    page.add(line);
    page.show();
    EXPECT_FALSE(line->isVisible());

    prefs.domain->setWriteFailure(DefaultsWriteError{.errorNumber = ENOSPC, .detail = "preferences"});
    QTest::mouseClick(row->switchButton(), Qt::LeftButton);
    ASSERT_TRUE(prefs.model.lastSaveError().has_value());
    EXPECT_FALSE(prefs.model.preferences().showMenuBarIcon);
    // After a failed save the model and the store differ: the model and the switch hold false,
    // while the store, checked below, still has true.
    EXPECT_EQ(row->isChecked(), prefs.model.preferences().showMenuBarIcon);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->label()->text(), QString::fromStdString(*prefs.model.lastSaveError()));
    EXPECT_TRUE(prefs.stored().showMenuBarIcon);

    prefs.domain->setWriteFailure(std::nullopt);
    // Toggles back to true with saving possible again. The successful save clears the error, and
    // with it the line.
    QTest::mouseClick(row->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(prefs.model.lastSaveError().has_value());
    EXPECT_FALSE(line->isVisible());
}

TEST_F(SettingsPieces, AComboAndAButtonGroupStoreOnlyANewChoice) {
    MemoryPreferences prefs;
    QComboBox combo;
    // The item data is the enum value as an int, which is what the binding and findData() go by.
    for (RecentTabLimit limit : allRecentTabLimits)
        combo.addItem(QString::number(rawValue(limit)), static_cast<int>(limit));
    PreferenceBinding::bindChoice(combo, prefs.model, &AppPreferences::recentTabLimit);
    // Binding alone selects the model's present value, here the default of 3.
    EXPECT_EQ(combo.currentData().toInt(), 3);

    QWidget radios;
    QButtonGroup group;
    // The enum value is used as the button's id, so idClicked() carries the choice itself. The
    // buttons belong to radios, as a QButtonGroup does not own its buttons.
    for (ReturnKeyAction action : allCases<ReturnKeyAction>())
        group.addButton(new QRadioButton(&radios), static_cast<int>(action));
    PreferenceBinding::bindChoice(group, prefs.model, &AppPreferences::returnKeyAction);
    EXPECT_TRUE(group.button(static_cast<int>(ReturnKeyAction::copyAndHide))->isChecked());

    QSignalSpy changes(&prefs.model, &PreferencesModel::preferencesChanged);
    // Both signals repeat the choice already held, so neither may cause a write or a signal.
    Q_EMIT combo.activated(combo.currentIndex());
    Q_EMIT group.idClicked(static_cast<int>(ReturnKeyAction::copyAndHide));
    EXPECT_EQ(prefs.writes(), 0);
    EXPECT_EQ(changes.count(), 0);

    Q_EMIT combo.activated(combo.findData(static_cast<int>(RecentTabLimit::ten)));
    Q_EMIT group.idClicked(static_cast<int>(ReturnKeyAction::doNothing));
    // One write for each control's new choice.
    EXPECT_EQ(prefs.writes(), 2);
    EXPECT_EQ(prefs.stored().recentTabLimit, RecentTabLimit::ten);
    EXPECT_EQ(prefs.stored().returnKeyAction, ReturnKeyAction::doNothing);

    // A change from elsewhere shows in both controls.
    prefs.model.update([](AppPreferences& p) {
        p.recentTabLimit = RecentTabLimit::twenty;
        p.returnKeyAction = ReturnKeyAction::copyOnly;
    });
    EXPECT_EQ(combo.currentData().toInt(), 20);
    EXPECT_TRUE(group.button(static_cast<int>(ReturnKeyAction::copyOnly))->isChecked());
}

TEST_F(SettingsPieces, ARowHasItsLabelAtTheLeadingAndItsSwitchAtTheTrailingEdge) {
    for (const int width : {300, 600}) {
        SCOPED_TRACE(width);
        SettingsPage page;
        auto* row = new TrailingSwitchRow(QStringLiteral("Show icon in system tray"));
        page.add(SettingsPage::card(QStringLiteral("Icons"), row));
        page.resize(width, 200);
        page.show();
        QApplication::processEvents();
        auto* card = row->parentWidget();
        // The label and the switch sit in different widgets, so both are mapped to the card's
        // coordinates before they are compared.
        const QRect label = QRect(row->label()->mapTo(card, QPoint()), row->label()->size());
        const QRect track = row->switchButton()->trackRect().translated(row->switchButton()->mapTo(card, QPoint()));
        // The cast is unchecked: it relies on the row's direct parent being the frame that
        // SettingsPage::card() made.
        const QRect panel = static_cast<FloatingPanelFrame*>(card)->panelRect();
        EXPECT_EQ(label.left(), panel.left() + 14);
        EXPECT_NEAR(track.right(), panel.right() - 14, 2);
        // QRect::right() is the last column inside the rectangle, hence the extra 1. A label
        // ending at 100 and a track starting at 113 leave 12 free columns.
        EXPECT_GE(track.left() - label.right() - 1, 12);
        EXPECT_NEAR(track.center().y(), label.center().y(), 1);
        EXPECT_EQ(row->switchButton()->accessibleName(), QStringLiteral("Show icon in system tray"));
    }
}

TEST_F(SettingsPieces, TheSwitchJumpsWithoutAnimationsAndIsReachedWithTab) {
    // Affects every widget in the process, so it is turned on again below for the sliding part and
    // for later tests.
    Animations::setEnabled(false);
    SwitchButton button;
    button.show();
    EXPECT_EQ(button.focusPolicy(), Qt::TabFocus);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.isChecked());
    EXPECT_EQ(button.knobPosition(), 1.0);
    button.setChecked(false);
    EXPECT_EQ(button.knobPosition(), 0.0);
    Animations::setEnabled(true);

    // With animations the knob slides and arrives.
    QTest::mouseClick(&button, Qt::LeftButton);
    // Checks repeatedly and goes on as soon as the knob arrives. The 30 seconds are only an upper
    // bound for slow machines.
    QTRY_COMPARE_WITH_TIMEOUT(button.knobPosition(), 1.0, 30000);
}

TEST_F(SettingsPieces, TheOnColourIsTheAccent) {
    // Without this the knob could still be on its way when the picture is taken.
    Animations::setEnabled(false);
    SwitchButton button;
    button.resize(button.sizeHint());
    button.setChecked(true);
    // grab() paints the widget into a pixmap even though it was never shown.
    const QImage on = button.grab().toImage();
    const QRect track = button.trackRect();
    // The track's right half next to the knob, left end: accent.
    const QColor pixel = on.pixelColor(track.left() + 4, track.center().y());
    EXPECT_EQ(pixel.rgb(), Theme::accent().rgb());
    Animations::setEnabled(true);
}

// A page with a fixed size hint, so the differences between window heights can be worked out
// exactly.
struct Tall : QWidget {
    int h;
    explicit Tall(int height) : h(height) {}
    QSize sizeHint() const override { return {200, h}; }
};

TEST_F(SettingsPieces, TheWindowIs600WideAndAsHighAsItsCurrentPage) {
    SettingsView view;
    std::vector<int> shown;
    // The callback notes the page's index each time the page is shown. The third page has none and
    // leaves no trace in the list.
    view.addPage(new Tall(300), "One", "gearshape", [&] { shown.push_back(0); });
    view.addPage(new Tall(120), "Two", "pencil.and.outline", [&] { shown.push_back(1); });
    view.addPage(new Tall(200), "Three", "info.circle");
    // Adding pages must not count as showing them, although the first one is already current.
    EXPECT_TRUE(shown.empty());
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(shown, std::vector<int>{0});

    std::vector<int> heights;
    for (int i = 0; i < 3; ++i) {
        view.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(view.width(), 600);
        EXPECT_EQ(view.tabs()->currentWidget()->width(), view.tabs()->findChild<QStackedWidget*>()->width());
        EXPECT_GE(view.tabs()->currentWidget()->height(), i == 0 ? 300 : i == 1 ? 120 : 200);
        heights.push_back(view.height());
    }
    // The tabs and margins add the same amount to each height and cancel out: 300 - 120 = 180, and
    // below 200 - 120 = 80.
    EXPECT_EQ(heights[0] - heights[1], 180);
    EXPECT_EQ(heights[2] - heights[1], 80);
    // Selecting tab 0 in the loop changes nothing, as it was already current. Tab 1 adds its 1,
    // and tab 2 has no callback.
    EXPECT_EQ(shown, (std::vector<int>{0, 1}));

    // Back to the first tab: shown again; a spontaneous show (un-minimising) is not a show.
    view.tabs()->setCurrentIndex(0);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 0}));
    QShowEvent spontaneous;
    // Marks the event as coming from the window system, as it does when a minimised window is
    // restored.
    QSpontaneKeyEvent::setSpontaneous(&spontaneous);
    qApp->notify(&view, &spontaneous); // sendEvent() would clear the flag

    EXPECT_EQ(shown.size(), 3u);
    view.hide();
    // Hiding and showing from the program does count, so the current page's callback runs a fourth
    // time.
    view.show();
    EXPECT_EQ(shown.size(), 4u);
}

} // namespace
