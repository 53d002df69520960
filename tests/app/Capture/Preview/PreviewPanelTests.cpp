/*
 * Checks one preview panel and the parts inside it: window flags, button layout, clicks and drags
 * on the thumbnail, the auto-hide countdown and the entrance movement. The content turns clicks
 * into edit, copy and close requests, and the pointer entering or leaving it pauses or resumes the
 * panel's countdown. Time left is measured on a manual clock that tests advance, while the timeout
 * itself and the entrance run in real time and need the event loop. Countdown tests therefore set
 * the remaining time and the callback before starting the count.
 */
#include "Capture/Preview/PreviewContent.h"
#include "Capture/Preview/PreviewPanel.h"
#include "Capture/Preview/PreviewThumbnail.h"
#include "UI/Kit/PillButton.h"
#include "support/AsyncTest.h"
#include "support/ManualTime.h"
#include "support/TempDir.h"
#include "support/VisibleTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace std::chrono_literals;

namespace {

// The fill does not matter to the tests; the width and height do, since they decide the layout.
QImage frame(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// Members are initialised in the order they are declared, and the panel's initialiser uses the
// clock and the timing, so both must stay above it. The panel is also destroyed first, while its
// clock still exists.
struct PanelHarness {
    test::ManualClock clock;
    PreviewTiming timing;
    PreviewPanel panel{frame(640, 360), QStringLiteral("/nowhere/shot.png"), timing, clock};
};

TEST(PreviewPanel, IsAFramelessTopWindowThatNeverTakesFocusAndIsFoundByItsTitle) {
    PanelHarness h;
    const Qt::WindowFlags flags = h.panel.windowFlags();
    EXPECT_TRUE(h.panel.isWindow());
    for (Qt::WindowType flag :
         {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(h.panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(h.panel.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(h.panel.windowTitle(), QStringLiteral("New screenshot"));
    EXPECT_EQ(h.panel.accessibleName(), QStringLiteral("New screenshot"));
    // A 640 × 360 thumbnail is 168.75 high at a width of 300; with 56 added and rounded that makes
    // 225.
    EXPECT_EQ(h.panel.size(), QSize(316, 225));
    // The window flag alone is not enough for this rule: each child widget must refuse focus as
    // well, so clicking or tabbing cannot give it the keyboard.
    for (QWidget* child : h.panel.findChildren<QWidget*>()) EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child;
    EXPECT_TRUE(test::visibleTextsNamingTheMac(&h.panel).isEmpty());
}

TEST(PreviewContent, ReadsThumbnailThenEditCopyAGapAndAnXClose) {
    PreviewContent content(frame(640, 360), QStringLiteral("/nowhere/shot.png"));
    // The content has no panel here to size it, so it takes its own size hint before any geometry
    // is read.
    content.resize(content.sizeHint());
    const QRect image = content.thumbnail()->geometry();
    // Widget geometry is in whole pixels, so the 168.75 high image slot becomes 169.
    EXPECT_EQ(image, QRect(8, 10, 300, 169));
    // A pill's rectangle is in its button's own coordinates. Adding the button's position puts all
    // three pills in one coordinate system, where their edges can be compared.
    const QRect edit = content.editButton()->pillRect().translated(content.editButton()->pos());
    const QRect copy = content.copyButton()->pillRect().translated(content.copyButton()->pos());
    const QRect close = content.closeButton()->pillRect().translated(content.closeButton()->pos());
    EXPECT_EQ(edit.left(), 8);
    // QRect::right() is the last pixel inside the rectangle, so one is added to reach the edge
    // before the gap of 6.
    EXPECT_EQ(copy.left(), edit.right() + 1 + 6);
    EXPECT_EQ(close.right() + 1, 316 - 8);
    EXPECT_GT(close.left(), copy.right() + 6);
    for (const QRect& pill : {edit, copy, close}) {
        // The image ends at 10 + 169 = 179, and the pills start 8 below that.
        EXPECT_EQ(pill.top(), 187);
        EXPECT_EQ(pill.height(), 28);
    }
    EXPECT_TRUE(content.editButton()->isProminent());
    EXPECT_FALSE(content.copyButton()->isProminent());
    EXPECT_EQ(content.editButton()->text(), QStringLiteral("Edit"));
    EXPECT_EQ(content.copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_TRUE(content.closeButton()->text().isEmpty());
    EXPECT_EQ(content.closeButton()->symbol(), QStringLiteral("xmark"));
    EXPECT_EQ(content.closeButton()->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(content.thumbnail()->accessibleName(), QStringLiteral("Edit screenshot"));
    EXPECT_EQ(content.thumbnail()->toolTip(), QStringLiteral("Click to edit, or drag into another app"));
}

TEST(PreviewContent, ButtonsAndAThumbnailClickAskForTheirActions) {
    PreviewContent content(frame(640, 360), QStringLiteral("/nowhere/shot.png"));
    QSignalSpy edits(&content, &PreviewContent::editRequested);
    QSignalSpy copies(&content, &PreviewContent::copyRequested);
    QSignalSpy closes(&content, &PreviewContent::closeRequested);
    content.editButton()->click();
    content.copyButton()->click();
    content.closeButton()->click();
    content.thumbnail()->click();
    // Two edits are expected because the Edit button and the thumbnail both ask for the same
    // action.
    EXPECT_EQ(edits.size(), 2);
    EXPECT_EQ(copies.size(), 1);
    EXPECT_EQ(closes.size(), 1);
}

// Delivers a left-button event straight to the widget and returns once it is handled, so a test
// can check the result at once. The buttons argument is the state after the event: left while
// pressed or moving, none on release.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The limit is inclusive: a move of exactly the platform's drag distance is no longer a click,
// while one pixel less still is.
TEST(PreviewThumbnail, APressReleasedInPlaceIsAClickAndOneMovedADragDistanceIsNot) {
    struct Case {
        int moved;
        int clicks;
    };
    const int distance = QApplication::startDragDistance();
    for (const Case c : {Case{0, 1}, Case{distance - 1, 1}, Case{distance, 0}, Case{distance * 4, 0}}) {
        // The file is missing, so the drag itself offers nothing and starts no drag loop.
        PreviewThumbnail thumbnail(frame(64, 36), QStringLiteral("/nowhere/gone.png"));
        // With a drag distance of 10 the farthest release is at x = 100 + 40 = 140, still on the
        // thumbnail. The missing click then comes from the movement and not from releasing outside
        // the button.
        thumbnail.resize(300, 169);
        QSignalSpy clicks(&thumbnail, &QAbstractButton::clicked);
        QSignalSpy drags(&thumbnail, &PreviewThumbnail::dragStarted);
        const QPoint start(100, 80);
        sendMouse(&thumbnail, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(&thumbnail, QEvent::MouseMove, start + QPoint(c.moved, 0), Qt::LeftButton);
        sendMouse(&thumbnail, QEvent::MouseButtonRelease, start + QPoint(c.moved, 0), Qt::NoButton);
        EXPECT_EQ(clicks.size(), c.clicks) << "moved " << c.moved;
        EXPECT_EQ(drags.size(), 0);
    }
}

// The path is checked when the data is asked for, and a null result means there is nothing to
// drag. A directory counts as no file, even though it exists.
TEST(PreviewThumbnail, ADragOffersTheFileUrlAndNothingOnceTheFileHasGone) {
    test::TempDir dir;
    const QString path = QString::fromStdString(dir.write("Screenshot 1.png", "png bytes"));
    const std::unique_ptr<QMimeData> data = PreviewThumbnail::dragData(path);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
    // Only the file's URL is offered, without the picture itself, so a drop target receives the
    // file.
    EXPECT_FALSE(data->hasImage());

    EXPECT_EQ(PreviewThumbnail::dragData(QString::fromStdString(dir.file("gone.png"))), nullptr);
    EXPECT_EQ(PreviewThumbnail::dragData(QString::fromStdString(dir.path())), nullptr);
}

struct PauseCase {
    std::chrono::milliseconds hoveredAfter;
    std::chrono::milliseconds keeps;
};

class PreviewCountdown : public ::testing::TestWithParam<PauseCase> {};

// A pause keeps the larger of 1500 ms and what is left of 6000 ms. Hovering after 5200 ms leaves
// 800, raised to 1500; after 2 s it keeps 4 s; after 10 s the rest is negative and is raised too.
// No event loop runs here, so the real timer cannot fire between the steps.
TEST_P(PreviewCountdown, AHoverKeepsWhatIsLeftButAtLeastOneAndAHalfSecondsAndLeavingRestartsWithIt) {
    PanelHarness h;
    int timeouts = 0;
    h.panel.setRemaining(6s);
    h.panel.setOnTimeout([&] { ++timeouts; });
    h.panel.startCountdown();
    EXPECT_TRUE(h.panel.isCountingDown());
    EXPECT_EQ(h.panel.countdownInterval(), 6000);

    h.clock.advance(GetParam().hoveredAfter);
    h.panel.setPaused(true);
    EXPECT_FALSE(h.panel.isCountingDown());
    EXPECT_EQ(h.panel.remaining(), GetParam().keeps);

    h.panel.setPaused(false);
    EXPECT_TRUE(h.panel.isCountingDown());
    EXPECT_EQ(h.panel.countdownInterval(), GetParam().keeps.count());

    // Hovering again before it fires pauses again, counting from the restart.
    h.clock.advance(1s);
    h.panel.setPaused(true);
    EXPECT_FALSE(h.panel.isCountingDown());
    // The second pause subtracts from the restarted time and applies the floor again: 4 s becomes
    // 3 s, while 1500 ms would fall to 500 and stays at 1500.
    EXPECT_EQ(h.panel.remaining(), std::max<std::chrono::milliseconds>(1500ms, GetParam().keeps - 1s));
    EXPECT_EQ(timeouts, 0);
}

INSTANTIATE_TEST_SUITE_P(Hovers, PreviewCountdown,
                         ::testing::Values(PauseCase{5200ms, 1500ms}, PauseCase{2s, 4s}, PauseCase{10s, 1500ms},
                                           PauseCase{0ms, 6s}),
                         [](const auto& info) {
                             return "after" + std::to_string(info.param.hoveredAfter.count()) + "ms";
                         });

TEST(PreviewCountdown, LeavingWithoutATimeoutOrWithoutAPauseChangesNothing) {
    PanelHarness h;
    h.panel.setRemaining(6s);
    h.panel.setPaused(false);
    EXPECT_FALSE(h.panel.isCountingDown()) << "no timeout set";
    h.panel.setOnTimeout([] {});
    h.panel.startCountdown();
    h.clock.advance(3s);
    // Nothing is paused, so this must leave the running count alone. A restart here would make the
    // later pause find 6 s left instead of 3 s.
    h.panel.setPaused(false);
    EXPECT_TRUE(h.panel.isCountingDown());
    h.panel.setPaused(true);
    EXPECT_EQ(h.panel.remaining(), 3s) << "the leave did not restart the count";
}

// The events go to the content, not to the panel, which shows that the panel follows the pointer
// over its content. Of 6 s, 2 have passed, so 4 s are kept and become the new interval.
TEST(PreviewCountdown, ThePointerEnteringAndLeavingTheViewPausesAndResumes) {
    PanelHarness h;
    h.panel.setRemaining(6s);
    h.panel.setOnTimeout([] {});
    h.panel.startCountdown();
    h.clock.advance(2s);
    QWidget* view = h.panel.content();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(view, &enter);
    EXPECT_FALSE(h.panel.isCountingDown());
    EXPECT_EQ(h.panel.remaining(), 4s);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_TRUE(h.panel.isCountingDown());
    EXPECT_EQ(h.panel.countdownInterval(), 4000);
}

TEST(PreviewCountdown, TheTimeoutRunsWhenTheTimeIsUpAndNeverAfterADismiss) {
    PanelHarness h;
    int timeouts = 0;
    h.panel.setRemaining(5ms);
    h.panel.setOnTimeout([&] { ++timeouts; });
    h.panel.startCountdown();
    // The manual clock stands still here; the callback comes from a real timer, which needs the
    // event loop to run.
    ASSERT_TRUE(test::runUntil([&] { return timeouts == 1; }));

    // Created with new and not deleted by the test, because a dismissed panel deletes itself. The
    // QPointer turns null when that has happened.
    auto* dismissed = new PreviewPanel(frame(64, 64), QString(), h.timing, h.clock);
    const QPointer<PreviewPanel> watch(dismissed);
    int late = 0;
    dismissed->setRemaining(5ms);
    dismissed->setOnTimeout([&] { ++late; });
    dismissed->startCountdown();
    dismissed->dismiss(false);
    // Dismissing stops the count at once, before the panel is deleted, so the callback cannot run
    // in between.
    EXPECT_FALSE(dismissed->isCountingDown());
    ASSERT_TRUE(test::runUntil([&] { return watch.isNull(); })) << "a dismissed panel deletes itself";
    EXPECT_EQ(late, 0);
}

struct MotionCase {
    bool reduceMotion;
    int startOffset;
};

class PreviewMotion : public ::testing::TestWithParam<MotionCase> {};

// With full motion the panel starts at x = 200 + 30 = 230 and slides to 200. With reduced motion
// it only fades, at its final place. Both must end fully opaque at the position set before
// presenting.
TEST_P(PreviewMotion, APanelComesInTransparentFromThirtyToTheRightOrInPlaceWithReducedMotion) {
    PanelHarness h;
    h.timing.present = 150ms;
    h.timing.presentReducedMotion = 150ms;
    h.panel.moveTo(QPoint(200, 100), false);
    h.panel.present(GetParam().reduceMotion);
    EXPECT_TRUE(h.panel.isVisible());
    EXPECT_EQ(h.panel.pos(), QPoint(200 + GetParam().startOffset, 100));
    // No event loop has run since present(), so the fade is still near its start.
    EXPECT_LT(h.panel.windowOpacity(), 0.5);
    ASSERT_TRUE(test::runUntil([&] { return h.panel.windowOpacity() == 1.0 && h.panel.pos() == QPoint(200, 100); }));

    // Moved while coming in, it ends its entrance at the new place.
    PreviewPanel second(frame(64, 64), QString(), h.timing, h.clock);
    second.moveTo(QPoint(200, 400), false);
    second.present(GetParam().reduceMotion);
    // The entrance was heading for y = 400. Unless the move changes that target, the running
    // entrance would end by putting the panel back at its old place.
    second.moveTo(QPoint(200, 300), true);
    ASSERT_TRUE(test::runUntil([&] { return second.windowOpacity() == 1.0 && second.pos() == QPoint(200, 300); }));
}

INSTANTIATE_TEST_SUITE_P(Motion, PreviewMotion, ::testing::Values(MotionCase{false, 30}, MotionCase{true, 0}),
                         [](const auto& info) { return info.param.reduceMotion ? "reduced" : "full"; });

} // namespace
