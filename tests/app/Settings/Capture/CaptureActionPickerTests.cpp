/*
 * Checks the picker for what happens after a capture. Clicks go to the real cards and end in the
 * preferences of ScreenshotsPageWorld, but choosing notification first waits for an authorization
 * that the test answers by hand. As this runs asynchronously, the tests use runUntil to reach a
 * known point before the next click or answer. The checked card follows the stored preference and
 * not the click, so a refusal leaves the mark where it was and shows a banner.
 */
#include "Settings/Capture/CaptureActionPicker.h"

#include "UI/Kit/PillButton.h"
#include "UI/Kit/SwitchButton.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "support/ScreenshotsPageWorld.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

namespace tavrelo::app {
namespace {

// Adds a visible picker to the world. The world is the base class, so it is built before the
// picker and destroyed after it, and the model and panes handed over outlive their user.
struct PickerFixture : test::ScreenshotsPageWorld {
    PreferencesModel& model = preferences;
    std::unique_ptr<CaptureActionPicker> picker;

    explicit PickerFixture(bool compact = false) {
        picker = std::make_unique<CaptureActionPicker>(model, setCaptureAction(), panes, compact);
        // The cards need a real layout, since tests click on them and read their heights and
        // pixels.
        picker->resize(560, picker->sizeHint().height());
        picker->show();
    }

    void click(CaptureAction action) { QTest::mouseClick(picker->card(action), Qt::LeftButton); }
    // isHidden looks at the banner's own flag, whereas isVisible would also depend on the widgets
    // around it.
    bool bannerShown() const { return !picker->banner()->isHidden(); }
};

TEST(CaptureActionPicker, ARefusalShowsTheBannerAndAnotherCardHidesIt) {
    for (const bool available : {true, false}) {
        SCOPED_TRACE(available);
        PickerFixture f;
        f.notificationSettingsFound = available;
        // The picker was built in the fixture's constructor, before the flag above was set, so it
        // has to look for a settings program again.
        f.picker->refresh();
        EXPECT_FALSE(f.bannerShown());
        EXPECT_TRUE(f.picker->card(CaptureAction::openEditor)->isChecked());

        f.click(CaptureAction::notification);
        // An answer only makes sense once the request is waiting, so events run until it has
        // arrived.
        ASSERT_TRUE(test::runUntil([&] { return f.authorization.waiting() == 1; }));
        f.authorization.answer(false);
        ASSERT_TRUE(test::runUntil([&] { return f.bannerShown(); }));
        // The mark stays where the preference is.
        EXPECT_TRUE(f.picker->card(CaptureAction::openEditor)->isChecked());
        EXPECT_FALSE(f.picker->card(CaptureAction::notification)->isChecked());
        // The button to the notification settings is offered only where a program for them was
        // found; the banner itself appears either way.
        EXPECT_EQ(!f.picker->notificationSettingsButton()->isHidden(), available);
        if (available) {
            QTest::mouseClick(f.picker->notificationSettingsButton(), Qt::LeftButton);
            // One press starts one command, and it must be the first of the candidates.
            ASSERT_EQ(f.startedCommands.size(), 1u);
            EXPECT_EQ(f.startedCommands[0], SystemSettingsPanes::notificationSettingsCommands().front());
        }

        f.click(CaptureAction::floatingPreview);
        ASSERT_TRUE(test::runUntil([&] { return !f.bannerShown(); }));
        EXPECT_EQ(f.model.preferences().captureAction, CaptureAction::floatingPreview);
        EXPECT_TRUE(f.picker->card(CaptureAction::floatingPreview)->isChecked());
        EXPECT_FALSE(f.picker->card(CaptureAction::openEditor)->isChecked());
    }
}

TEST(CaptureActionPicker, OnlyTheAnswerToTheLatestClickIsShown) {
    for (const bool grant : {true, false}) {
        SCOPED_TRACE(grant);
        PickerFixture f;
        // Starts from none, so that openEditor is a real change made by the second click. With
        // openEditor already stored, the wait for it below would end at once and prove nothing.
        f.model.update([](AppPreferences& p) { p.captureAction = CaptureAction::none; });
        f.click(CaptureAction::notification);
        ASSERT_TRUE(test::runUntil([&] { return f.authorization.waiting() == 1; }));
        // Clicked while the first question is still open, which makes the coming answer outdated
        // whether it grants or refuses.
        f.click(CaptureAction::openEditor);
        ASSERT_TRUE(test::runUntil([&] { return f.model.preferences().captureAction == CaptureAction::openEditor; }));
        f.authorization.answer(grant);
        // The late answer is overtaken: the preference and the banner stay as the later click left them.
        ASSERT_TRUE(test::runUntil([&] { return f.authorization.waiting() == 0; }));
        // An empty waiting list only says that the answer was taken. Events that it queued must
        // still get their turn, or a wrong late write or banner would go unnoticed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(f.model.preferences().captureAction, CaptureAction::openEditor);
        EXPECT_FALSE(f.bannerShown());
        EXPECT_TRUE(f.picker->card(CaptureAction::openEditor)->isChecked());
    }
}

TEST(CaptureActionPicker, CompactCardsAreShorterWithoutDescriptionsAndRowsAreEquallyTall) {
    PickerFixture full(false);
    PickerFixture compact(true);
    for (const CaptureAction action : allCases<CaptureAction>()) {
        SCOPED_TRACE(int(action));
        ActionCard* normal = full.picker->card(action);
        ActionCard* small = compact.picker->card(action);
        EXPECT_TRUE(small->isCompact());
        EXPECT_LT(small->height(), normal->height());
        EXPECT_EQ(small->title(), normal->title());
        // The compact card drops its description for screen readers too, not just on screen.
        EXPECT_TRUE(small->accessibleDescription().isEmpty());
        EXPECT_FALSE(normal->accessibleDescription().isEmpty());
        // One accessible element: a checkable button without children.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(normal);
        ASSERT_NE(accessible, nullptr);
        // Qt reports a checkable button as a check box: pressable, with its selection as its state.
        EXPECT_TRUE(accessible->actionInterface() != nullptr);
        EXPECT_TRUE(accessible->state().checkable);
        // openEditor is the preference the fixture starts with, so its card is the only one
        // checked.
        EXPECT_EQ(bool(accessible->state().checked), action == CaptureAction::openEditor);
        EXPECT_EQ(accessible->childCount(), 0);
        EXPECT_EQ(accessible->text(QAccessible::Name), normal->title());
    }
    // The cards of a grid row are equally tall, even where one description wraps further.
    full.picker->resize(330, full.picker->heightForWidth(330) > 0 ? full.picker->heightForWidth(330)
                                                                   : full.picker->sizeHint().height());
    // The new size is laid out through events, so the heights are read after they have run.
    // openEditor shares a row with floatingPreview and notification with none; the two rows may
    // differ in height.
    QApplication::processEvents();
    EXPECT_EQ(full.picker->card(CaptureAction::openEditor)->height(),
              full.picker->card(CaptureAction::floatingPreview)->height());
    EXPECT_EQ(full.picker->card(CaptureAction::notification)->height(),
              full.picker->card(CaptureAction::none)->height());
}

TEST(CaptureActionPicker, TheClipboardSwitchChangesOnlyItsOwnPreference) {
    PickerFixture f(true);
    const AppPreferences before = f.model.preferences();
    QTest::mouseClick(f.picker->clipboardSwitch()->switchButton(), Qt::LeftButton);
    // Comparing the whole preferences, with one field flipped, also catches a switch that changes
    // something else along the way.
    AppPreferences expected = before;
    expected.copyOriginalToClipboard = !before.copyOriginalToClipboard;
    EXPECT_EQ(f.model.preferences(), expected);
    EXPECT_EQ(f.picker->clipboardSwitch()->isChecked(), expected.copyOriginalToClipboard);
}

TEST(CaptureActionPicker, HoverRaisesOnlyAnUnselectedCard) {
    Theme::setCurrentScheme(ColorScheme::dark);
    QApplication::setPalette(Theme::palette(ColorScheme::dark));
    PickerFixture f(true);
    // Sends the enter event straight to the card, so the result does not depend on where the real
    // pointer is.
    auto hover = [](QWidget* widget) {
        const QPointF inside(widget->width() / 2.0, 4);
        QEnterEvent enter(inside, inside, inside);
        QApplication::sendEvent(widget, &enter);
    };
    // A point inside the card's rounded shape, clear of the illustration and the texts.
    auto fill = [](ActionCard* card) { return card->grab().toImage().pixelColor(card->width() / 2, 5); };
    ActionCard* selected = f.picker->card(CaptureAction::openEditor);
    ActionCard* other = f.picker->card(CaptureAction::none);
    const QColor panel = Theme::color(ThemeColor::panel);
    const QColor raised = Theme::color(ThemeColor::raised);
    // With equal colours the checks below would pass without any hover effect.
    ASSERT_NE(panel, raised);
    EXPECT_EQ(fill(other).rgb(), panel.rgb());
    hover(other);
    EXPECT_EQ(fill(other).rgb(), raised.rgb());
    // The same event has no effect here: the selected card keeps the panel colour.
    hover(selected);
    EXPECT_EQ(fill(selected).rgb(), panel.rgb());
    // Puts the light scheme back, as scheme and palette are shared by all tests in the process.
    Theme::setCurrentScheme(ColorScheme::light);
    QApplication::setPalette(Theme::palette(ColorScheme::light));
}

} // namespace
} // namespace tavrelo::app
