/*
 * Tests the parts of the onboarding window one at a time, without the onboarding view, and then
 * the object that can close a launch window as it is being shown. The switcher and the choice card
 * share one rule: they report a click and show the state they are given, and their host decides
 * what is selected. Several checks read pixels from a rendered picture, so the fixture sets the
 * light scheme first. The closer's main test runs one body over three combinations of rule and
 * answer and counts how often the rule is asked.
 */
#include "Onboarding/LaunchWindowCloser.h"
#include "Onboarding/OnboardingBlocks.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Theme.h"

#include "support/TempDir.h"
#include "support/VisibleTexts.h"
#include "support/WidgetPicture.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace tavrelo;
using namespace tavrelo::app;
using tavrelo::test::visibleTexts;

namespace {

class OnboardingBlocks : public ::testing::Test {
protected:
    // The scheme and the palette are global, and the key cap test leaves the scheme dark, so both
    // are set again before each test.
    void SetUp() override {
        Theme::setCurrentScheme(ColorScheme::light);
        QApplication::setPalette(Theme::palette(ColorScheme::light));
    }
};

// The largest difference in a single channel, from 0 for equal colours to 255: (255, 255, 255)
// against (250, 255, 240) gives 15. Alpha is ignored.
int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Without an accessible interface the result is a default State, in which selected and checked are
// both off.
QAccessible::State accessibleState(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible ? accessible->state() : QAccessible::State{};
}

TEST_F(OnboardingBlocks, StepRowsAtCurrentOneShowDoneCurrentAndPending) {
    // Rows on the sidebar's own background, as the window shows them.
    SidebarBackground sidebar;
    sidebar.resize(236, 200);
    // The numbers are the row's position and the current position: with 1 current, position 0 is
    // done, 1 is current and 2 is pending.
    StepRow done(0, "Welcome", 1, &sidebar);
    StepRow current(1, "Screenshots", 1, &sidebar);
    StepRow pending(2, "On capture", 1, &sidebar);
    int y = 10;
    for (StepRow* row : {&done, &current, &pending}) {
        // There is no layout, so the rows are stacked by hand with a gap of 6.
        row->setGeometry(10, y, 200, row->sizeHint().height());
        y += row->height() + 6;
    }
    sidebar.show();

    EXPECT_EQ(done.state(), StepRow::State::done);
    EXPECT_EQ(current.state(), StepRow::State::current);
    EXPECT_EQ(pending.state(), StepRow::State::pending);
    EXPECT_FALSE(accessibleState(done).selected);
    EXPECT_TRUE(accessibleState(current).selected);
    EXPECT_FALSE(accessibleState(pending).selected);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&current);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Screenshots"));

    const QImage image = tavrelo::test::picture(sidebar);
    // The picture is of the whole sidebar, so a point in a row has to be mapped to the sidebar
    // before its pixel is read.
    const auto markerCentre = [&](StepRow& row) { return image.pixel(row.mapTo(&sidebar, row.markerRect().center())); };
    // Done: a white disc under an accent check (the check's middle is accent).
    // Current: a white disc with the accent digit. Pending: an empty ring, so
    // the centre shows the dark sidebar through it.
    const QRgb white = qRgb(255, 255, 255);
    const QPoint discEdge(3, 11); // inside the disc, left of the glyph
    EXPECT_LT(distance(image.pixel(done.mapTo(&sidebar, done.markerRect().topLeft() + discEdge)), white), 10);
    EXPECT_LT(distance(image.pixel(current.mapTo(&sidebar, current.markerRect().topLeft() + discEdge)), white), 10);
    // The same offset that hits white in the two discs must hit the dark sidebar here. A filled
    // disc would give a grey value near 255, far above the limit.
    const QRgb pendingInside = image.pixel(pending.mapTo(&sidebar, pending.markerRect().topLeft() + discEdge));
    EXPECT_LT(qGray(pendingInside), 110) << "a pending marker is a ring, not a disc";
    EXPECT_GT(distance(markerCentre(pending), white), 60);

    // The digit is the position plus one, in plain digits.
    current.setCurrent(2);
    // Position 1 now lies behind the current step 2. Rows do not tell one another, so whoever
    // moves the step has to call setCurrent() on each row.
    EXPECT_EQ(current.state(), StepRow::State::done);
    EXPECT_EQ(pending.state(), StepRow::State::pending); // its own current is still 1
}

TEST_F(OnboardingBlocks, TheSwitcherHighlightsOneFollowsTheHostAndAClickOnlyReports) {
    AppearanceSwitcher switcher(AppAppearance::system);
    switcher.resize(188, 32);
    QSignalSpy clicks(&switcher, &AppearanceSwitcher::selected);
    // Collects all highlighted values instead of asking one button, so two highlights at once
    // would fail as well.
    const auto checked = [&] {
        std::vector<AppAppearance> on;
        for (const auto a : {AppAppearance::system, AppAppearance::light, AppAppearance::dark})
            if (switcher.button(a)->isChecked()) on.push_back(a);
        return on;
    };
    EXPECT_EQ(checked(), std::vector{AppAppearance::system});
    EXPECT_EQ(switcher.button(AppAppearance::dark)->accessibleName(), QStringLiteral("Dark"));
    EXPECT_EQ(switcher.button(AppAppearance::light)->toolTip(), QStringLiteral("Light"));

    // A click reports the value and leaves the look to the host.
    switcher.button(AppAppearance::dark)->click();
    // An assertion, because the next line reads the arguments of the first recorded signal.
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).value<AppAppearance>(), AppAppearance::dark);
    // A plain checkable button would toggle itself on a click. Here the highlight has to stay on
    // the old value until the host calls setSelection().
    EXPECT_EQ(checked(), std::vector{AppAppearance::system});
    EXPECT_EQ(switcher.selection(), AppAppearance::system);

    // The host passes a value from elsewhere: exactly that one is highlighted.
    switcher.setSelection(AppAppearance::light);
    EXPECT_EQ(checked(), std::vector{AppAppearance::light});
    // Still the one signal from the click: setSelection() emits nothing, so a host can call it
    // while handling selected() without starting a loop.
    EXPECT_EQ(clicks.count(), 1);

    // The three buttons share the row equally.
    switcher.show();
    // 188 does not divide by three (62 each leaves 2 over), so the widths may differ by a pixel.
    const int w = switcher.button(AppAppearance::system)->width();
    EXPECT_LE(std::abs(switcher.button(AppAppearance::light)->width() - w), 1);
    EXPECT_LE(std::abs(switcher.button(AppAppearance::dark)->width() - w), 1);
}

TEST_F(OnboardingBlocks, AChoiceCardCallsOnEveryClickAndShowsOnlyWhatItIsGiven) {
    ChoiceCard card("wand.and.stars", "Yes, set it up for me", "Recommended", false);
    // The texts wrap, so the height can only be asked for once the width is chosen.
    card.resize(300, card.heightForWidth(300));
    QSignalSpy clicks(&card, &QAbstractButton::clicked);
    card.click();
    card.click();
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_FALSE(card.isSelected()) << "a card never selects itself";
    EXPECT_FALSE(accessibleState(card).checked);
    // Taken before the selection, to show that setSelected() changes what is drawn and not just
    // the accessible state.
    const QImage before = tavrelo::test::picture(card);
    card.setSelected(true);
    EXPECT_TRUE(accessibleState(card).checked);
    EXPECT_NE(tavrelo::test::picture(card), before);
    card.click();
    EXPECT_EQ(clicks.count(), 3) << "the selected card still reports a click";
    // Long texts wrap and make the card taller, never wider.
    ChoiceCard wordy("hand.raised", "No, keep my settings",
                     "Tavrelo watches the current screenshot location, wherever your tool saves now", false);
    EXPECT_GT(wordy.heightForWidth(200), card.heightForWidth(200));
}

TEST_F(OnboardingBlocks, AStepTitleWithoutADetailHasNoSecondLine) {
    StepTitle alone("Welcome to Tavrelo", std::nullopt);
    StepTitle both("Welcome to Tavrelo", QStringLiteral("Screenshots, ready to share in seconds."));
    alone.resize(500, alone.sizeHint().height());
    both.resize(500, both.sizeHint().height());
    // Without a detail no label is made at all, so detailLabel() can be null and has to be checked
    // before use.
    EXPECT_EQ(alone.detailLabel(), nullptr);
    ASSERT_NE(both.detailLabel(), nullptr);
    // The missing detail takes no room either: the title alone must be clearly lower, by more than
    // 8.
    EXPECT_GT(both.sizeHint().height(), alone.sizeHint().height() + 8);
    EXPECT_EQ(visibleTexts(&alone), QStringList{QStringLiteral("Welcome to Tavrelo")});
}

TEST_F(OnboardingBlocks, FolderCardsForAMissingAndAnExistingFolder) {
    const QString home = QDir::homePath();
    // Nothing exists at this path, yet the name, the shortened path and an icon must still come
    // out.
    FolderCard missing(home + QStringLiteral("/Pictures/Screenshots-that-do-not-exist"), true);
    EXPECT_EQ(missing.name(), QStringLiteral("Screenshots-that-do-not-exist"));
    EXPECT_TRUE(missing.showsBadge());
    EXPECT_EQ(missing.shownPath(), QStringLiteral("~/Pictures/Screenshots-that-do-not-exist"));
    // A default QIcon is the null icon, so a different key means the card found an icon even for a
    // missing folder.
    EXPECT_EQ(missing.icon().cacheKey() == QIcon().cacheKey(), false);

    test::TempDir dir;
    FolderCard existing(QString::fromStdString(dir.path()), false);
    EXPECT_FALSE(existing.showsBadge());
    EXPECT_EQ(existing.name(), QFileInfo(QString::fromStdString(dir.path())).fileName());
    EXPECT_EQ(existing.shownPath(), QString::fromStdString(dir.path())) << "outside the home folder: no tilde";

    QSignalSpy change(&existing, &FolderCard::changeRequested);
    existing.changeButton()->click();
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(existing.changeButton()->text(), QStringLiteral("Change…"));

    // A long path keeps its ends and loses its middle; the card does not widen.
    FolderCard deep(home + QStringLiteral("/a/very/long/chain/of/folders/that/goes/on/and/on/and/on/until/Screenshots"),
                    true);
    deep.resize(420, deep.sizeHint().height());
    // How much of the path fits depends on the width the layout gives the label, so the card is
    // shown and events are run before the text is read.
    deep.show();
    QApplication::processEvents();
    EXPECT_LE(deep.width(), 420);
    const auto* pathLabel = deep.findChild<ElidedLabel*>();
    ASSERT_NE(pathLabel, nullptr);
    EXPECT_TRUE(pathLabel->isElided());
    EXPECT_TRUE(pathLabel->shownText().startsWith(QStringLiteral("~/a/")));
    EXPECT_TRUE(pathLabel->shownText().endsWith(QStringLiteral("Screenshots")));
}

TEST_F(OnboardingBlocks, AKeyCapShowsItsLabelAndWidensOnlyForLongLabels) {
    KeyCap digit("4");
    KeyCap print("Print");
    // 64 by 64 is the smallest cap. One digit fits in it, while a longer label adds width and
    // leaves the height alone.
    EXPECT_EQ(digit.capRect().size(), QSize(64, 64));
    EXPECT_EQ(print.capRect().height(), 64);
    EXPECT_GT(print.capRect().width(), 64);
    EXPECT_EQ(print.label(), QStringLiteral("Print"));
    // The cap is the raised colour of the scheme it is drawn in.
    digit.resize(digit.sizeHint());
    // A point 8 pixels in from both edges, where the cap's fill is drawn rather than its label.
    const QPoint corner = digit.capRect().topLeft() + QPoint(8, 8);
    const QRgb light = tavrelo::test::picture(digit).pixel(corner);
    EXPECT_LT(distance(light, Theme::color(ThemeColor::raised, ColorScheme::light).rgb()), 6);
    // The same widget is drawn again without being rebuilt, so its colour has to follow the scheme
    // instead of staying as it was at construction.
    Theme::setCurrentScheme(ColorScheme::dark);
    const QRgb dark = tavrelo::test::picture(digit).pixel(corner);
    EXPECT_LT(distance(dark, Theme::color(ThemeColor::raised, ColorScheme::dark).rgb()), 6);
}

// ---- the launch window closer

struct CloserCase {
    const char* name;
    // When false, the closer is built with the window alone and the answer below plays no part.
    bool hasRule;
    bool answer;
    bool closes;
};

class LaunchWindowCloserTest : public ::testing::TestWithParam<CloserCase> {};

TEST_P(LaunchWindowCloserTest, AsksOnceAtTheFirstShowAndClosesWithoutMapping) {
    const CloserCase c = GetParam();
    // The pointer turns null when the widget is deleted, which is how the closing case sees that
    // the window is gone.
    QPointer<QWidget> window = new QWidget;
    int asked = 0;
    // The rule captures this variable by reference, so changing it later would change the result
    // if the rule were asked a second time.
    bool answer = c.answer;
    auto* closer = c.hasRule ? new LaunchWindowCloser(window, [&] {
        ++asked;
        return answer;
    })
                             : new LaunchWindowCloser(window);
    (void)closer;
    // The Show event is handled inside show(), so the rule has been asked and the decision taken
    // by the time it returns.
    window->show();
    if (c.closes) {
        // Right after show(): not on screen, not even natively.
        EXPECT_FALSE(window->isVisible());
        // With this attribute Qt goes through its show handling without putting a native window on
        // screen, so nothing flashes up before the close.
        EXPECT_TRUE(window->testAttribute(Qt::WA_DontShowOnScreen));
        // The native window may not have been created at all, and then there is no handle.
        if (window->windowHandle()) {
            EXPECT_FALSE(window->windowHandle()->isVisible());
        }
        // The deletion does not happen inside show(), so the event loop has to run until the
        // pointer is null.
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
    } else {
        EXPECT_TRUE(window->isVisible());
        // A later change of the answer, a hide and a show change nothing.
        answer = true;
        window->hide();
        window->show();
        QApplication::processEvents();
        // processEvents() does not carry out a posted deletion here, so those events are sent
        // explicitly. A window that had been scheduled for deletion would be gone at the next
        // line.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        window->close();
        // In this case nothing else has deleted the window, so the test does it.
        delete window.data();
    }
    // The staying window was shown twice and its rule asked once; without a rule the count stays
    // 0.
    EXPECT_EQ(asked, c.hasRule ? 1 : 0);
}

// The last argument turns the name of a case into part of the test's name, so the names must be
// unique and plain letters or digits.
INSTANTIATE_TEST_SUITE_P(Rules, LaunchWindowCloserTest,
                         ::testing::Values(CloserCase{"closes", true, true, true},
                                           CloserCase{"stays", true, false, false},
                                           CloserCase{"noRule", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchWindowCloser, HideAndCloseNeverAsk) {
    QWidget window;
    int asked = 0;
    // Declared after the window, so it is destroyed before the window it is attached to.
    LaunchWindowCloser closer(&window, [&] {
        ++asked;
        return false;
    });
    window.hide();
    window.close();
    EXPECT_EQ(asked, 0);
    // The first show does ask, which proves that the closer was attached during the hide and the
    // close above.
    window.show();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(closer.hasAsked());
}

} // namespace
