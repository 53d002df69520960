/*
 * Tests the banner that shows the model's sensitive data notice and clears it after a lifetime, on
 * its close button or when its window is hidden. redactFinding puts a summary text into the model,
 * the notice picks it up, and the tests watch the model's sensitiveDataNotice become empty. A
 * short lifetime passed to the constructor keeps the timed tests quick, and their lower bounds
 * allow for early timers.
 */
#include "Editor/Views/SensitiveDataNotice.h"

#include "UI/Kit/IconButton.h"
#include "ViewsTestSupport.h"
#include <QAccessible>

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

namespace {

using Kind = SensitiveDataKind;
constexpr std::chrono::milliseconds lifetime{300};
/// Qt's coarse timers may fire up to 5 % early.
constexpr qint64 earliest = lifetime.count() * 9 / 10;

std::vector<SensitiveRegion> emails(int count) {
    std::vector<SensitiveRegion> regions;
    // Rows start 20 apart and are 12 high, so the regions do not overlap: the first three begin at
    // y 10, 30 and 50. A count of 0 gives an empty list.
    for (int i = 0; i < count; ++i) regions.push_back({Kind::email, QRect(10, 10 + 20 * i, 50, 12)});
    return regions;
}

class SensitiveDataNoticeTest : public EditorViewTest {
protected:
    void SetUp() override {
        EditorViewTest::SetUp();
        h.loadedCapture(1000);
        window.resize(1100, 760);
        // The parent window owns the notice, so the raw pointer is not deleted here.
        notice = new SensitiveDataNotice(model(), &window, lifetime);
        // A child hidden explicitly stays hidden when its parent is shown, so each test decides
        // when the notice appears.
        notice->hide();
        window.show();
    }
    bool waitUntilCleared() {
        return runUntil([&] { return !model().sensitiveDataNotice(); });
    }

    QWidget window;
    SensitiveDataNotice* notice = nullptr;
};

TEST_F(SensitiveDataNoticeTest, LeftAloneTheNoticeClearsAfterItsLifetime) {
    redactFinding(emails(1));
    ASSERT_TRUE(model().sensitiveDataNotice());
    EXPECT_EQ(notice->text(), *model().sensitiveDataNotice());
    // Started just before show(), so it covers the full time on display.
    QElapsedTimer shown;
    shown.start();
    notice->show();
    ASSERT_TRUE(waitUntilCleared());
    EXPECT_GE(shown.elapsed(), earliest);
    EXPECT_EQ(notice->text(), model().sensitiveSummary(emails(1))) << "the text stays for the way out";
}

TEST_F(SensitiveDataNoticeTest, ANewTextGetsItsOwnLifetimeAndTheOldCheckLeavesItAlone) {
    redactFinding(emails(1));
    QElapsedTimer first;
    first.start();
    notice->show();
    // The second text arrives about 150 ms into the first one's 300 ms. If the first check cleared
    // it, second would read roughly 150 ms, well under the 270 ms demanded below.
    ASSERT_TRUE(runUntil([&] { return first.elapsed() >= lifetime.count() / 2; }));
    redactFinding(emails(2));
    QElapsedTimer second;
    second.start();
    const QString secondText = model().sensitiveSummary(emails(2));
    ASSERT_EQ(model().sensitiveDataNotice(), secondText);
    EXPECT_EQ(notice->text(), secondText);
    ASSERT_TRUE(waitUntilCleared());
    EXPECT_GE(second.elapsed(), earliest) << "cleared by the first text's check";
}

TEST_F(SensitiveDataNoticeTest, CloseClearsAtOnce) {
    redactFinding(emails(1));
    notice->show();
    QTest::mouseClick(notice->closeButton(), Qt::LeftButton);
    // Checked without running the event loop, so the click itself must clear the model.
    EXPECT_FALSE(model().sensitiveDataNotice());
    EXPECT_EQ(notice->closeButton()->accessibleName(), QStringLiteral("Close"));
}

TEST_F(SensitiveDataNoticeTest, ALongTextWrapsWithin520AndAShortOneKeepsItsWidth) {
    redactFinding({});
    const QSize shortHint = notice->sizeHint();
    // The size hint includes the shadow around the panel, so the margins are subtracted before
    // comparing with the panel width of 520.
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    EXPECT_LT(shortHint.width() - shadow.left() - shadow.right(), 520);

    std::vector<SensitiveRegion> everything;
    // Three regions of each kind make the summary long enough to reach the width limit and wrap.
    for (Kind kind : allSensitiveDataKinds)
        for (int i = 0; i < 3; ++i) everything.push_back({kind, QRect(10 * i, 10, 5, 5)});
    model().clearSensitiveDataNotice();
    redactFinding(everything);
    const QSize longHint = notice->sizeHint();
    EXPECT_EQ(longHint.width() - shadow.left() - shadow.right(), 520);
    EXPECT_GT(longHint.height(), shortHint.height()) << "wrapped over more lines";
    notice->resize(longHint);
    notice->show();
    settle();
    EXPECT_LE(notice->label()->geometry().right(), notice->panelRect().right());
    // A label lower than its height for this width would cut off the last wrapped lines.
    EXPECT_GE(notice->label()->height(), notice->label()->heightForWidth(notice->label()->width()));
}

TEST_F(SensitiveDataNoticeTest, HidingTheWindowWhileTheNoticeIsCurrentClearsIt) {
    redactFinding(emails(1));
    notice->show();
    window.hide();
    EXPECT_FALSE(model().sensitiveDataNotice());
}

// A screen reader reads a notification out when it turns showing (Qt posts
// that with every show; the end-to-end accessibility check sees it on the
// bus): the banner is a notification, named with the text it shows, also
// after a change in place.
TEST_F(SensitiveDataNoticeTest, TheBannerIsANotificationNamedWithItsText) {
    // The same interface is kept across both texts, so the name has to follow the change and not
    // be fixed when the interface is made.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(notice);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    redactFinding(emails(1));
    notice->show();
    EXPECT_EQ(iface->text(QAccessible::Name), model().sensitiveSummary(emails(1)));
    redactFinding(emails(2));
    EXPECT_EQ(iface->text(QAccessible::Name), model().sensitiveSummary(emails(2)));
    EXPECT_FALSE(iface->state().invisible);
    // Its close button is a named child of it.
    bool closeFound = false;
    // The button is found by its object, not by its position among the children; the result stays
    // false if it is missing or has another name.
    for (int i = 0; i < iface->childCount(); ++i)
        if (iface->child(i)->object() == notice->closeButton())
            closeFound = iface->child(i)->text(QAccessible::Name) == QStringLiteral("Close");
    EXPECT_TRUE(closeFound);
}

} // namespace
