/*
 * Tests how showing, closing and reopening the editor window affects the model, its tabs, decoded
 * pixels and the saved window frame. The tests build a ControllerFixture, drive it through show(),
 * hideWindow() or the window's close(), then read the outcome from the model, the history's
 * request count or the stored defaults. Reloads and decoding finish some time after show()
 * returns, so the tests run the event loop with runUntil, settle or idle before checking them.
 */
#include "Editor/Views/EditorWindowController.h"

#include "Editor/Views/EditorView.h"
#include "ViewsHarness.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrelo::app {
namespace {

using test::ViewsHarness;
using test::settle;

struct ControllerFixture : ViewsHarness {
    // This initializer runs after the ViewsHarness base is built, so make() can already use the
    // model, defaults and other inherited members.
    std::unique_ptr<EditorWindowController> controller = make();
    std::unique_ptr<EditorWindowController> make() {
        return std::make_unique<EditorWindowController>(*model, defaults, appearance, updates, viewServices(),
                                                        openSettings());
    }
    // Destroys the controller while the harness objects it was made from still exist.
    ~ControllerFixture() { controller.reset(); }
    /// Waits until the reload that show() started has given `n` tabs.
    void waitForTabs(std::size_t n) {
        test::runUntil([&] { return model->tabs().size() == n; });
        settle();
    }
};

TEST(EditorWindowController, FirstShowMakesACentredWindowAndBringsClosedTabsBack) {
    ControllerFixture f;
    const CaptureRecord a = f.addCapture(300);
    const CaptureRecord b = f.addCapture(200);
    f.reload();
    // Leaves one of two tabs open, so the count of 2 after show() can only come from the reload
    // bringing the closed one back.
    f.model->closeTab(b.id());
    ASSERT_EQ(f.model->tabs().size(), 1u);
    EXPECT_EQ(f.controller->window(), nullptr);
    // Taken after the explicit reload above, so the difference counts just the requests that
    // show() causes.
    const std::size_t asks = f.history->limitsAsked.size();

    f.controller->show();
    ASSERT_NE(f.controller->window(), nullptr);
    EXPECT_TRUE(f.controller->isVisible());
    EXPECT_EQ(f.controller->window()->size(), QSize(1100, 760));
    EXPECT_EQ(f.controller->window()->windowTitle(), QStringLiteral("Tavrelo Editor"));
    const QRect available = f.controller->window()->screen()->availableGeometry();
    // The Manhattan length adds both axes, so a centre that is off by one pixel across and one
    // down gives 2 and still passes.
    EXPECT_LE((f.controller->window()->geometry().center() - available.center()).manhattanLength(), 2);
    f.waitForTabs(2);
    EXPECT_EQ(f.history->limitsAsked.size(), asks + 1) << "one reload";
    (void)a;
}

TEST(EditorWindowController, ShowWhileVisibleSelectsWithoutReloadingAndAReopenReloads) {
    ControllerFixture f;
    const CaptureRecord a = f.addCapture(300);
    const CaptureRecord b = f.addCapture(200);
    const CaptureRecord c = f.addCapture(100);
    f.controller->show();
    f.waitForTabs(3);
    // Closing c gives the two cases different results: 2 tabs if show() merely selects, 3 once a
    // reopen has reloaded.
    f.model->closeTab(c.id());
    const std::size_t asks = f.history->limitsAsked.size();

    f.controller->show(b.id());
    settle();
    EXPECT_EQ(f.model->selectedID(), b.id());
    EXPECT_EQ(f.history->limitsAsked.size(), asks);
    EXPECT_EQ(f.model->tabs().size(), 2u) << "closed tabs stay closed";

    f.controller->window()->close();
    EXPECT_FALSE(f.controller->isVisible());
    f.controller->show(a.id());
    // The selection comes only once the reload has answered.
    test::runUntil([&] { return f.model->selectedID() == a.id(); });
    EXPECT_EQ(f.history->limitsAsked.size(), asks + 1);
    EXPECT_EQ(f.model->tabs().size(), 3u);
}

TEST(EditorWindowController, PixelsAreDecodedOnlyWhileTheWindowIsShown) {
    ControllerFixture f;
    // As at launch: no window was shown yet.
    f.controller.reset();
    f.model = f.makeHiddenModel();
    f.controller = f.make();
    const std::string path = f.dir.file("counted.png");
    f.images.addCounted(path, 320, 200);
    const CaptureRecord a = f.addRecord(300, path);
    test::runUntilDone(f.model->handleNewCapture(a, false));
    f.idle();
    EXPECT_EQ(f.model->selectedID(), a.id());
    // The capture is selected and has a session, yet no decode or thumbnail has started, since no
    // window has asked for pixels.
    EXPECT_EQ(f.images.decodesStarted(), 0);
    EXPECT_EQ(f.images.thumbnailsMade(), 0);

    f.controller->show();
    ASSERT_TRUE(test::runUntil([&] { return f.model->currentLoadState() == ImageLoadState::loaded; }));
    settle();
    EXPECT_EQ(f.controller->window()->view().contentState(), EditorContentState::canvas);
    EXPECT_EQ(f.images.liveImages(), 1);

    // Closed: neither the model nor the canvas keeps the pixels.
    f.controller->window()->close();
    f.idle();
    EXPECT_EQ(f.images.liveImages(), 0);
    EXPECT_EQ(f.model->selectedID(), a.id());
    // Closing releases the image but keeps the session, so the editing state outlives the pixels.
    EXPECT_NE(f.model->session(a.id()), nullptr);
}

TEST(EditorWindowController, HideWindowClosesOnlyAMadeWindowAndCloseTellsTheModelOnce) {
    ControllerFixture f;
    f.model->hideWindow(); // no window yet: nothing happens
    EXPECT_EQ(f.controller->window(), nullptr);

    const CaptureRecord r = f.addCapture(300);
    f.controller->show(r.id());
    f.waitForTabs(1);
    f.idle();
    // The session has to exist before the rectangle is added to it.
    test::runUntil([&] { return f.model->currentSession() != nullptr; });
    const Annotation a = f.addRectangle();
    f.model->setSelectedAnnotationID(a.id());
    // Attached after the selection is set, so the single signal counted below is the change to no
    // selection made by the close.
    QSignalSpy cleared(f.model.get(), &EditorModel::selectedAnnotationIDChanged);
    f.model->hideWindow();
    EXPECT_FALSE(f.controller->isVisible());
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(f.model->selectedAnnotationID(), std::nullopt);
    f.idle();
    EXPECT_EQ(f.storedAnnotations(r.id()), 1u) << "the close wrote the draft";
    EXPECT_EQ(f.model->tabs().size(), 1u) << "tabs stay in memory";
}

TEST(EditorWindowController, TheFrameIsRestoredByANewControllerAndTheMinimumHolds) {
    ControllerFixture f;
    f.controller->show();
    EditorWindow* window = f.controller->window();
    // Larger than the 980 by 560 minimum in both directions, so the restored size below is this
    // one and not a clamped value.
    window->setGeometry(40, 30, 1200, 800);
    settle();
    window->close();
    ASSERT_TRUE(f.defaults.value(EditorWindow::frameKey).has_value());

    // The new controller is made before the assignment destroys the old one. From here on the
    // window is fetched from the new controller, not through the earlier pointer.
    f.controller = f.make();
    f.controller->show();
    EXPECT_EQ(f.controller->window()->size(), QSize(1200, 800));
    EXPECT_EQ(f.controller->window()->geometry().topLeft(), QPoint(40, 30));
    f.controller->window()->resize(500, 300);
    settle();
    EXPECT_GE(f.controller->window()->width(), 980);
    EXPECT_GE(f.controller->window()->height(), 560);
}

TEST(EditorWindowController, AMoveIsSavedAfterTheQuietTime) {
    ControllerFixture f;
    f.controller->show();
    EditorWindow* window = f.controller->window();
    settle();
    window->move(70, 50);
    // Read before the event loop runs again, so it still holds the value from before the move; the
    // wait then ends when the delayed save changes it.
    const auto before = f.defaults.value(EditorWindow::frameKey);
    test::runUntil([&] { return f.defaults.value(EditorWindow::frameKey) != before; });
    // A second window on the same defaults takes its geometry from the stored frame in its
    // constructor, so the saved value can be checked without closing the first window. It must
    // also be off centre, which rules out the default placement.
    EditorWindow probe(*f.model, f.defaults, f.appearance, f.updates, f.viewServices(), {});
    EXPECT_EQ(probe.geometry(), window->geometry());
    EXPECT_NE(probe.geometry().center(), probe.screen()->availableGeometry().center());
}

} // namespace
} // namespace tavrelo::app
