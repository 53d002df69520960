/*
 * Drives FloatingPreviewController with scripted thumbnails and very short animations, and checks
 * which preview panels are up, where they stand and what their buttons do. show() sends the
 * thumbnail to a thread pool, and the panel appears once its image is ready and earlier captures
 * have had their turn. Tests therefore wait until no thumbnail is pending before they read
 * panels(), which runs from the oldest to the newest, with the newest lowest on the screen. Panels
 * leave some time after a click, so removal is waited for too.
 */
#include "Capture/Preview/FloatingPreviewController.h"
#include "Capture/Preview/PreviewContent.h"
#include "Capture/Preview/PreviewLayout.h"
#include "Capture/Preview/PreviewPanel.h"
#include "Capture/Preview/PreviewThumbnail.h"
#include "Models/CaptureRecord.h"
#include "UI/Kit/PillButton.h"
#include "support/AsyncTest.h"
#include "support/ManualTime.h"
#include "support/VisibleTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace std::chrono_literals;

namespace {

CaptureRecord captureOf(const std::string& path) {
    return CaptureRecord(Uuid::random(), Date::now(), StoredFileReference(path), std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
}

/// Thumbnails by file name: "<width>x<height>.png" gives an image of that
/// size, anything else none. A name held with hold() waits until released.
class ScriptedThumbnails {
public:
    // The returned function keeps a pointer to this object and runs on pool threads, so the object
    // must outlive the controller and its running work.
    ThumbnailFunction function() {
        return [this](const std::string& path, int maxPixelSize) -> std::optional<QImage> {
            maxPixels.store(maxPixelSize);
            {
                // Holding goes by the whole path, while the size below is read from the file name
                // alone. The lock is given up before the image is made, so thumbnails do not hold
                // each other up.
                std::unique_lock lock(mutex_);
                released_.wait(lock, [&] { return held_.count(path) == 0; });
            }
            // Counted only after the hold, so a held thumbnail does not show in the count until it
            // is released. The test of the order relies on this.
            ++calls;
            int width = 0, height = 0;
            // Without a slash rfind gives npos, and npos plus one wraps to 0, so the whole path is
            // taken as the name.
            const std::string name = path.substr(path.rfind('/') + 1);
            // Both numbers must be read: "640x64.png" gives 2 matches, "not-an-image.png" gives 0
            // and so no image.
            if (std::sscanf(name.c_str(), "%dx%d.png", &width, &height) != 2) return std::nullopt;
            QImage image(width, height, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            return image;
        };
    }
    // Call it before show(), or the thumbnail may already be past the wait.
    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert({path, true});
    }
    void release(const std::string& path) {
        {
            std::lock_guard lock(mutex_);
            held_.erase(path);
        }
        // Wakes all waiters, because threads held on different paths share one condition; waking a
        // single one might pick a thread that is still held.
        released_.notify_all();
    }

    // Atomic, because pool threads write these while the test reads them.
    std::atomic<int> calls{0};
    std::atomic<int> maxPixels{0};

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, bool> held_;
};

PreviewTiming quickTiming() {
    PreviewTiming timing;
    timing.autoHide = 10min; // no panel goes on its own unless a test asks
    // Much longer than the animations, so that a test can see the panel still up after a copy.
    timing.copyCloseDelay = 150ms;
    timing.present = 1ms;
    timing.presentReducedMotion = 1ms;
    timing.dismiss = 1ms;
    timing.relayout = 1ms;
    return timing;
}

// A controller whose clipboard and editor calls are recorded in lists. Without a pool given, the
// controller uses its own.
struct ControllerHarness {
    explicit ControllerHarness(PreviewTiming timing = quickTiming(), QThreadPool* pool = nullptr) {
        FloatingPreviewServices services;
        services.thumbnail = thumbnails.function();
        services.copyToClipboard = [this](const QString& path) {
            copied.push_back(path);
            return false; // a failed copy still closes the panel
        };
        services.reducesMotion = [] { return false; };
        services.timing = timing;
        services.clock = &clock;
        services.pool = pool;
        controller = std::make_unique<FloatingPreviewController>(
            [this](Uuid id) {
                edited.push_back(id);
                // Taken inside the callback, since a count made afterwards could not tell whether
                // the panel went before or after the request.
                panelsWhenEdited.push_back(controller->panels().size());
            },
            services);
    }

    CaptureRecord show(const std::string& path) {
        CaptureRecord record = captureOf(path);
        controller->show(record, path);
        return record;
    }
    bool settled() {
        return test::runUntil([&] { return controller->pendingThumbnails() == 0; });
    }

    // Where the controller has placed the panels, not where they are at the moment; pos() may
    // still be on its way there.
    std::vector<QPoint> laidOut() const {
        std::vector<QPoint> points;
        for (const PreviewPanel* panel : controller->panels()) points.push_back(panel->laidOutPosition());
        return points;
    }
    // Takes the origins from the layout code itself, given the real heights in the order of
    // panels(). It checks that the controller applies the layout, not that the layout's sums are
    // right.
    std::vector<QPoint> expectedStack() const {
        std::vector<int> heights;
        for (const PreviewPanel* panel : controller->panels()) heights.push_back(panel->height());
        return PreviewLayout::stackOrigins(QGuiApplication::primaryScreen()->availableGeometry(), heights);
    }
    static QString pathOf(const PreviewPanel* panel) { return panel->content()->thumbnail()->imagePath(); }

    // The controller comes last, so it is destroyed first, while the thumbnails, the clock and the
    // lists its callbacks fill still exist.
    ScriptedThumbnails thumbnails;
    test::ManualClock clock;
    std::vector<QString> copied;
    std::vector<Uuid> edited;
    std::vector<std::size_t> panelsWhenEdited;
    std::unique_ptr<FloatingPreviewController> controller;
};

TEST(FloatingPreviewController, ACaptureShowsOnePanelInTheCornerWithA640Thumbnail) {
    ControllerHarness h;
    h.show("/shots/1280x720.png");
    ASSERT_TRUE(h.settled());
    ASSERT_EQ(h.controller->panels().size(), 1u);
    PreviewPanel* panel = h.controller->panels()[0];
    EXPECT_EQ(h.thumbnails.maxPixels.load(), 640);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(316, 225));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A margin of 20 from the right and bottom edges. On a free area of 1920x1080 at the origin
    // that is x = 1920 - 20 - 316 = 1584 and y = 1080 - 20 - 225 = 835.
    EXPECT_EQ(panel->laidOutPosition(),
              QPoint(area.x() + area.width() - 20 - 316, area.y() + area.height() - 20 - 225));
    EXPECT_TRUE(test::runUntil([&] { return panel->pos() == panel->laidOutPosition(); }));
    EXPECT_TRUE(panel->isCountingDown());
    // The ten minutes of quickTiming in milliseconds, 600000.
    EXPECT_EQ(panel->countdownInterval(), 10 * 60 * 1000);
    EXPECT_TRUE(test::visibleTextsNamingTheMac(panel).isEmpty());
}

TEST(FloatingPreviewController, AFifthCaptureTakesTheBottomAndOnlyTheOldestGoes) {
    ControllerHarness h;
    const std::vector<std::string> paths{"/s/640x360.png", "/s/640x640.png", "/s/640x64.png", "/s/360x640.png",
                                         "/s/640x400.png"};
    for (std::size_t i = 0; i < 4; ++i) h.show(paths[i]);
    ASSERT_TRUE(h.settled());
    ASSERT_EQ(h.controller->panels().size(), 4u);
    const std::vector<QPoint> before = h.laidOut();
    EXPECT_EQ(before, h.expectedStack());
    // A QPointer turns null when its widget is deleted, so the wait below is for the panel's end
    // and not just for its leaving the list.
    const QPointer<PreviewPanel> oldest(h.controller->panels().front());

    h.show(paths[4]);
    ASSERT_TRUE(test::runUntil([&] { return oldest.isNull(); })) << "the oldest fades out and goes";
    ASSERT_EQ(h.controller->panels().size(), 4u);
    std::vector<QString> shown;
    for (const PreviewPanel* panel : h.controller->panels()) shown.push_back(ControllerHarness::pathOf(panel));
    // The first path is gone and the rest keep their order, with the fifth capture at the end.
    EXPECT_EQ(shown, (std::vector<QString>{"/s/640x640.png", "/s/640x64.png", "/s/360x640.png", "/s/640x400.png"}));
    EXPECT_EQ(h.laidOut(), h.expectedStack());
    EXPECT_TRUE(test::runUntil([&] {
        for (const PreviewPanel* panel : h.controller->panels())
            if (panel->pos() != panel->laidOutPosition()) return false;
        return true;
    }));
}

TEST(FloatingPreviewController, ClosingAPanelInTheMiddleLetsTheOlderOnesSlideDown) {
    ControllerHarness h;
    for (const char* path : {"/s/640x640.png", "/s/640x64.png", "/s/640x360.png"}) h.show(path);
    ASSERT_TRUE(h.settled());
    ASSERT_EQ(h.controller->panels().size(), 3u);
    const std::vector<QPoint> before = h.laidOut();
    h.controller->panels()[1]->content()->closeButton()->click();
    ASSERT_TRUE(test::runUntil([&] { return h.controller->panels().size() == 2; }));
    const std::vector<QPoint> after = h.laidOut();
    // Indexes above the closed panel move down by one, so the newest was at 2 and is now at 1; the
    // oldest is at 0 both times.
    EXPECT_EQ(after[1], before[2]) << "the newest keeps its place";
    // y grows downwards, so a larger value is lower on the screen.
    EXPECT_GT(after[0].y(), before[0].y()) << "the oldest moves down into the gap";
    EXPECT_EQ(after, h.expectedStack());
    EXPECT_TRUE(test::runUntil([&] { return h.controller->panels()[0]->pos() == after[0]; }));
}

TEST(FloatingPreviewController, EditRemovesThePanelBeforeItAsksForTheCapture) {
    ControllerHarness h;
    const CaptureRecord first = h.show("/s/640x360.png");
    const CaptureRecord second = h.show("/s/640x400.png");
    ASSERT_TRUE(h.settled());
    h.controller->panels()[0]->content()->editButton()->click();
    ASSERT_TRUE(test::runUntil([&] { return h.edited.size() == 1; }));
    EXPECT_EQ(h.edited[0], first.id());
    EXPECT_EQ(h.panelsWhenEdited[0], 1u) << "the panel was gone before the editor was asked";

    // With the first panel gone, index 0 is now the second capture. A click on the picture does
    // the same as the edit button.
    h.controller->panels()[0]->content()->thumbnail()->click();
    ASSERT_TRUE(test::runUntil([&] { return h.edited.size() == 2; }));
    EXPECT_EQ(h.edited[1], second.id());
    EXPECT_EQ(h.panelsWhenEdited[1], 0u);
}

TEST(FloatingPreviewController, CopyPutsTheFileOnTheClipboardOnceAndClosesAfterItsDelay) {
    ControllerHarness h;
    h.show("/s/640x360.png");
    ASSERT_TRUE(h.settled());
    const QPointer<PreviewPanel> panel(h.controller->panels()[0]);
    panel->content()->copyButton()->click();
    // Checked without a wait: the copy happens within the click, and only the closing is delayed.
    ASSERT_EQ(h.copied, std::vector<QString>{"/s/640x360.png"});
    // One turn of the event loop, in which a panel that closed without the delay could already go.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.controller->panels().size(), 1u) << "still up until the copy delay has passed";
    ASSERT_TRUE(test::runUntil([&] { return panel.isNull(); }));
    EXPECT_TRUE(h.controller->panels().empty());
    // Closing after the delay must not copy a second time.
    EXPECT_EQ(h.copied.size(), 1u);
}

TEST(FloatingPreviewController, AClosedPanelClosedAgainChangesNothing) {
    ControllerHarness h;
    h.show("/s/640x360.png");
    h.show("/s/640x400.png");
    ASSERT_TRUE(h.settled());
    // The plain pointer holds for three clicks because the event loop does not turn between them,
    // and a closed panel is not deleted within the click.
    PreviewPanel* first = h.controller->panels()[0];
    first->content()->closeButton()->click();
    first->content()->closeButton()->click();
    // An edit click on a panel that is already closing still asks for its capture, which the wait
    // below needs. The second panel must stay, so one panel may be removed only once.
    first->content()->editButton()->click();
    ASSERT_TRUE(test::runUntil([&] { return h.edited.size() == 1; }));
    ASSERT_EQ(h.controller->panels().size(), 1u);
    EXPECT_EQ(ControllerHarness::pathOf(h.controller->panels()[0]), QStringLiteral("/s/640x400.png"));
}

TEST(FloatingPreviewController, APanelClosesItselfWhenItsTimeIsUp) {
    PreviewTiming timing = quickTiming();
    // Changed before the harness is built, because the controller gets its timing when it is made.
    timing.autoHide = 20ms;
    ControllerHarness h(timing);
    h.show("/s/640x360.png");
    ASSERT_TRUE(h.settled());
    ASSERT_EQ(h.controller->panels().size(), 1u);
    ASSERT_TRUE(test::runUntil([&] { return h.controller->panels().empty(); }));
}

TEST(FloatingPreviewController, ACaptureWithoutAThumbnailShowsNothing) {
    ControllerHarness h;
    h.show("/s/not-an-image.png");
    ASSERT_TRUE(h.settled());
    // The thumbnail was asked for, so there is no panel because no image came back and not because
    // the capture was skipped.
    EXPECT_EQ(h.thumbnails.calls.load(), 1);
    EXPECT_TRUE(h.controller->panels().empty());
}

TEST(FloatingPreviewController, PanelsFollowTheOrderOfTheCapturesWhateverOrderTheirThumbnailsFinish) {
    QThreadPool pool;
    // Two threads let the second thumbnail finish while the first is held. With one it would queue
    // behind the first and the wait below would fail.
    pool.setMaxThreadCount(2);
    ControllerHarness h(quickTiming(), &pool);
    h.thumbnails.hold("/s/640x360.png");
    h.show("/s/640x360.png");
    h.show("/s/640x640.png");
    ASSERT_TRUE(test::runUntil([&] { return h.thumbnails.calls.load() == 1; })) << "the second is ready first";
    // Gives the second thumbnail's result a chance to reach the controller, which must keep it
    // back.
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.controller->panels().empty()) << "the second waits for the first";
    h.thumbnails.release("/s/640x360.png");
    ASSERT_TRUE(h.settled());
    ASSERT_EQ(h.controller->panels().size(), 2u);
    EXPECT_EQ(ControllerHarness::pathOf(h.controller->panels()[0]), QStringLiteral("/s/640x360.png"));
    EXPECT_EQ(ControllerHarness::pathOf(h.controller->panels()[1]), QStringLiteral("/s/640x640.png"));
    // The older panel stands higher, so its y is the smaller one.
    EXPECT_LT(h.controller->panels()[0]->laidOutPosition().y(), h.controller->panels()[1]->laidOutPosition().y());
}

TEST(FloatingPreviewController, AControllerGoneBeforeItsThumbnailIsReadyShowsNothing) {
    auto h = std::make_unique<ControllerHarness>();
    h->thumbnails.hold("/s/640x360.png");
    h->show("/s/640x360.png");
    ASSERT_TRUE(test::runUntil([&] { return h->controller->pendingThumbnails() == 1; }));
    // The release has to come from another thread, because the reset below blocks this one until
    // the held thumbnail is done. The short sleep is there to let the reset begin first.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        h->thumbnails.release("/s/640x360.png");
    });
    // The controller's own pool finishes the running thumbnail as it goes.
    h->controller.reset();
    releaser.join();
    // The finished work's resumption runs now and must find nothing to show on.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // There is no controller left to ask, so the application's own list of windows shows whether a
    // panel came up.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<PreviewPanel*>(w) != nullptr; }));
}

} // namespace
