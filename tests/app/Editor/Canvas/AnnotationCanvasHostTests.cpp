/*
 * Exercises a shown canvas host: what it tells assistive tools, how it fits and zooms an image,
 * and how a mouse drag becomes a stored annotation. Zoom requests go from the model to the canvas,
 * and the resulting magnification comes back through a recorded callback, so the zoom cases
 * compare the view's state with that record. Most cases use a harness and let events settle before
 * they check. The last one builds the model on a history, a draft store and image files in a
 * temporary folder, and so has to take everything down in order itself.
 */
#include "CanvasHarness.h"
#include "Composition/CoreServices.h"

#include "Editor/Canvas/ZoomMath.h"

#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFileInfo>
#include <QTest>

namespace tavrelo::test {
namespace {

using namespace tavrelo::app;
using namespace std::chrono_literals;

// A screen reader is told what the canvas shows: the capture's name and size
// and how many annotations it holds, following the selected tab and each edit.
TEST(AnnotationCanvasHost, TheCanvasIsDescribedByItsCaptureSizeAndAnnotationCount) {
    CanvasHarness h({QSize(400, 300), QSize(1920, 1080)});
    // The interface is fetched once and asked again after every change below, so its text has to
    // follow the canvas's current state rather than the state at the time of the query.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&h.view());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Canvas);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Screenshot canvas"));
    // Reads the selected tab at each call, so the expected name changes with the selection. It
    // needs a selected tab, which is why the last check compares with an empty string instead.
    const auto baseName = [&] {
        const QString path = QString::fromStdString(h.editor.model->selectedTab()->record.original().path());
        return QFileInfo(path).completeBaseName();
    };
    const auto description = [&] { return iface->text(QAccessible::Description); };
    EXPECT_EQ(description(), baseName() + QStringLiteral(", 400 × 300, 0 annotations"));
    h.editor.addRectangle(Rect(10, 10, 40, 30));
    settle();
    // One annotation takes the singular; zero and two take the plural.
    EXPECT_EQ(description(), baseName() + QStringLiteral(", 400 × 300, 1 annotation"));
    h.editor.addRectangle(Rect(60, 10, 40, 30));
    settle();
    EXPECT_EQ(description(), baseName() + QStringLiteral(", 400 × 300, 2 annotations"));
    // The second tab has no annotations of its own, so the count falls back to 0 although the
    // first tab still holds two.
    h.editor.selectLoaded(h.editor.tabIDs()[1]);
    settle();
    EXPECT_EQ(description(), baseName() + QStringLiteral(", 1920 × 1080, 0 annotations"));
    h.editor.model->select(std::nullopt);
    settle();
    EXPECT_EQ(description(), QString()) << "nothing shown, nothing described";
}

TEST(AnnotationCanvasHost, ANewImageFitsWhateverTheRequestAndEachSerialAppliesOnce) {
    // 1920 × 1080 in a 1000 × 700 area.
    CanvasHarness h({QSize(1920, 1080)}, QSize(1000, 700));
    // The fit leaves 190 pixels free across and 170 down: 810 / 1920 = 0.421875 and 530 / 1080 =
    // 0.49, and the smaller one wins.
    EXPECT_DOUBLE_EQ(h.view().magnification(), 0.421875);
    EXPECT_EQ(h.recorded.zooms, std::vector<double>{0.421875});

    // Dropping the first report lets the next check prove that a refresh with nothing new reports
    // nothing.
    h.recorded.zooms.clear();
    h.canvas->refresh(); // the same image and serial
    settle();
    EXPECT_TRUE(h.recorded.zooms.empty());

    h.model().requestZoom(EditorModel::ZoomKind::zoomIn);
    settle();
    // A zoom step multiplies the current magnification, here the fitted one: 0.421875 × 1.25 =
    // 0.52734375.
    EXPECT_DOUBLE_EQ(h.view().magnification(), 0.421875 * 1.25);
    EXPECT_EQ(h.recorded.zooms, std::vector<double>{0.421875 * 1.25});

    h.model().requestZoom(EditorModel::ZoomKind::actualSize);
    settle();
    EXPECT_DOUBLE_EQ(h.view().magnification(), 1);

    // Shown again after a reset: the same image fits again.
    h.canvas->reset();
    // Reset makes the host forget which image it has fitted, so this refresh fits again instead of
    // keeping the magnification of 1 set above.
    h.canvas->refresh();
    settle();
    EXPECT_DOUBLE_EQ(h.view().magnification(), 0.421875);
}

TEST(AnnotationCanvasHost, TheFirstRequestSeenIsAFitEvenWhenItAsksToZoomIn) {
    EditorHarness editor;
    editor.addCapture(1000, 1920, 1080);
    editor.reload();
    editor.selectLoaded(editor.tabIDs().front());
    // Asked for before the canvas exists, so this is the request the canvas finds when it is
    // built. Applying it as a zoom step would not give the fitted 0.421875 expected at the end.
    editor.model->requestZoom(EditorModel::ZoomKind::zoomIn);
    RecordedActions recorded;
    AnnotationCanvas canvas(*editor.model, recorded.actions());
    canvas.view().setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.view().setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.resize(1000, 700);
    canvas.show();
    settle();
    EXPECT_DOUBLE_EQ(canvas.view().magnification(), 0.421875);
}

TEST(AnnotationCanvasHost, AFitWaitsForRoomAndAnotherRequestCancelsIt) {
    // 230 pixels less the 190 kept free leaves 40, which is too little to fit into, so the fit
    // stays pending and the magnification stays at 1.
    CanvasHarness h({QSize(1920, 1080)}, QSize(230, 600));
    EXPECT_TRUE(h.canvas->fitPending());
    EXPECT_DOUBLE_EQ(h.view().magnification(), 1);
    EXPECT_EQ(h.recorded.zooms, std::vector<double>{1}); // the unchanged magnification
    h.canvas->resize(800, 600);
    settle();
    EXPECT_FALSE(h.canvas->fitPending());
    // With room available the pending fit runs by itself: 610 / 1920 = 0.318 is below 430 / 1080 =
    // 0.398.
    EXPECT_DOUBLE_EQ(h.view().magnification(), *ZoomMath::fitScale(800, 600, 1920, 1080));
    EXPECT_EQ(h.recorded.zooms.size(), 2u);

    CanvasHarness cancelled({QSize(1920, 1080)}, QSize(230, 600));
    ASSERT_TRUE(cancelled.canvas->fitPending());
    // The zoom step starts from the unchanged 1 and drops the pending fit. The resize below would
    // otherwise replace 1.25 with a fitted scale.
    cancelled.model().requestZoom(EditorModel::ZoomKind::zoomIn);
    settle();
    EXPECT_FALSE(cancelled.canvas->fitPending());
    cancelled.canvas->resize(800, 600);
    settle();
    EXPECT_DOUBLE_EQ(cancelled.view().magnification(), 1.25);
}

TEST(AnnotationCanvasHost, SmallImagesAreCentredOnWholePixels) {
    // Odd host sizes put the exact centre on half pixels: (601 - 200) / 2 = 200.5 and (451 - 100)
    // / 2 = 175.5. Rounding either way passes, as long as the origin is whole.
    CanvasHarness h({QSize(200, 100)}, QSize(601, 451));
    EXPECT_DOUBLE_EQ(h.view().magnification(), 1);
    const QPointF origin = h.view().imageOrigin();
    EXPECT_EQ(origin, QPointF(std::round(origin.x()), std::round(origin.y())));
    EXPECT_NEAR(origin.x(), 200.5, 0.5);
    EXPECT_NEAR(origin.y(), 175.5, 0.5);
}

TEST(AnnotationCanvasHost, CtrlWheelZoomsAboutThePointerAndReportsOnceAtRest) {
    CanvasHarness h({QSize(1000, 800)}, QSize(600, 500));
    h.model().requestZoom(EditorModel::ZoomKind::actualSize);
    settle();
    // A short quiet time keeps the test fast; the report is due only once the wheel has rested
    // this long.
    h.view().setWheelQuietTime(30ms);
    h.recorded.zooms.clear();
    const QPointF pointer(150, 120);
    // The image point under the pointer before zooming, which must still be there afterwards, to
    // within one image pixel.
    const Point under = h.view().imagePoint(pointer);
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(pointer, h.view().viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        // Delivered synchronously, with no event loop run between the notches, so the three count
        // as one burst and nothing has been reported when the loop ends.
        QCoreApplication::sendEvent(h.view().viewport(), &wheel);
    }
    EXPECT_DOUBLE_EQ(h.view().magnification(), 1.25 * 1.25 * 1.25);
    const Point after = h.view().imagePoint(pointer);
    EXPECT_NEAR(after.x, under.x, 1);
    EXPECT_NEAR(after.y, under.y, 1);
    EXPECT_TRUE(h.recorded.zooms.empty());
    ASSERT_TRUE(runUntil([&] { return !h.recorded.zooms.empty(); }));
    // Waits twice the quiet time after the first report, so that a second one would show up in the
    // comparison below.
    ASSERT_TRUE(runPast(60ms));
    EXPECT_EQ(h.recorded.zooms, std::vector<double>{1.25 * 1.25 * 1.25});
}

TEST(AnnotationCanvasHost, DrawsOnARealModelAndTheDraftHoldsIt) {
    TempDir dir;
    ManualClock clock;
    // Delays run on the manual clock, so the draft is not due until the test advances it.
    ManualSleeper sleeper(clock);
    auto history = CoreServices().makeHistory(dir.file("history.json"));
    auto drafts = makeActor<DraftStore>(dir.file("Drafts"));
    PreferencesModel preferences(
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>()));
    QImage png(1600, 1000, QImage::Format_RGB32);
    png.fill(QColor(90, 140, 200));
    const std::string path = dir.file("shot.png");
    ASSERT_TRUE(png.save(QString::fromStdString(path), "PNG"));
    const CaptureRecord record(Uuid::random(), Date(1000), StoredFileReference(path), std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
    ASSERT_TRUE(runUntilDone(history->upsert(record)));
    RealImageServices services;
    auto model = std::make_unique<EditorModel>(history, drafts, preferences,
                                               services.over(sleeper, CoreServices().bookmarks()));
    model->windowDidShow();
    runUntilDone(model->reloadTabs());
    model->select(record.id());
    ASSERT_TRUE(runUntil([&] { return model->currentSession() != nullptr; }));
    model->setTool(EditorTool::select);

    RecordedActions recorded;
    auto canvas = std::make_unique<AnnotationCanvas>(*model, recorded.actions());
    canvas->resize(600, 500);
    canvas->show();
    settle();
    const double m = canvas->view().magnification();
    // 330 / 1000 = 0.33 and 410 / 1600 = 0.25625, so the width decides.
    ASSERT_DOUBLE_EQ(m, std::min((500.0 - 170) / 1000, (600.0 - 190) / 1600));

    QWidget* viewport = canvas->view().viewport();
    QTest::keyClick(&canvas->view(), Qt::Key_R, Qt::NoModifier);
    EXPECT_EQ(model->tool(), EditorTool::rectangle);
    const QPoint from = (canvas->view().imageOrigin() + QPointF(20, 30)).toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(50, 20));
    QTest::mouseMove(viewport, from + QPoint(100, 50));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(100, 50));

    const AnnotationSession& session = *model->currentSession();
    ASSERT_EQ(session.document().annotations->size(), 1u);
    const Annotation drawn = session.document().annotations->front();
    EXPECT_EQ(model->selectedAnnotationID(), drawn.id());
    // The drag covers 100 × 50 screen pixels; divided by 0.25625 that is about 390 × 195 image
    // pixels.
    EXPECT_NEAR(drawn.bounds().width, 100 / m, 1e-9);
    EXPECT_NEAR(drawn.bounds().height, 50 / m, 1e-9);
    // Undoing on a copy shows that the whole drag is a single step without changing the session
    // whose draft is checked next.
    AnnotationSession undone = session;
    undone.undo();
    EXPECT_FALSE(undone.canUndo());
    EXPECT_TRUE(undone.document().annotations->empty());

    clock.advance(EditorModel::draftSaveDelay);
    // Polls because the save finishes some time after the clock has moved.
    ASSERT_TRUE(runUntil([&] {
        const auto stored = runUntilDone(drafts->load(record.id()));
        return stored && stored->document.annotations->size() == 1;
    }));
    EXPECT_EQ(runUntilDone(drafts->load(record.id()))->document.annotations->front(), drawn);

    // The canvas refers to the model, so it goes first. The pool and one more round trip through
    // the draft store are then waited for, so that work still under way ends before the locals it
    // uses are destroyed.
    canvas.reset();
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    runUntilDone(drafts->load(Uuid::random()));
    settle();
}

} // namespace
} // namespace tavrelo::test
