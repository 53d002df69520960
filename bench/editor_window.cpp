// The editor window, offscreen, over three 5120 × 2880 captures read from
// PNG files by the real loader:
// - opening: from EditorWindowController::show(no tab), with no window made
//   yet, to the end of the canvas's first paint of the image, split into
//   a timeline of the tabs reloaded, the first layout (the content area
//   sized), show() returning, the image loaded and the paint; the peer is a bare canvas made and
//   shown over the same loaded model, to the end of its first paint;
// - a select-tool drag under the panels: 500 moves of a rectangle, each
//   followed by a synchronous repaint of the canvas, in the full window (top
//   bar, rail, style bar and zoom pill over the canvas) and on a bare canvas
//   in the same run, mean and p95 per event. The goal: the panels add at most
//   2 ms per event.
//
//   ./build/bench/bench_editor_window
#include "EditorBench.h"
#include "FirstPaint.h"

#include "Platform/Updates/UpdateController.h"
#include "Composition/CoreServices.h"
#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/Views/EditorView.h"
#include "Editor/Views/EditorWindowController.h"
#include "Editor/Views/StyleBar.h"
#include "Editor/Views/ToolRail.h"
#include "Editor/Views/ZoomControl.h"
#include "UI/Appearance.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <optional>

using namespace tavrelo;
using bench::FirstPaint;

namespace {

const QSize kWindow(1100, 760);

/// Three 5K captures written once per run (the newest first).
struct Captures {
    bench::ScratchFolder folder;
    std::vector<CaptureRecord> records;
    Captures() {
        QImage image(5120, 2880, QImage::Format_RGBX8888);
        image.fill(QColor(246, 246, 248));
        QPainter p(&image);
        p.setPen(QColor(60, 60, 70));
        for (int x = 0; x < image.width(); x += 50) p.drawLine(x, 0, x, image.height());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        p.setFont(font);
        for (int y = 30; y < image.height(); y += 24) p.drawText(40, y, QStringLiteral("the quick brown fox jumps"));
        p.end();
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder.file("shot-" + std::to_string(i) + ".png");
            image.save(QString::fromStdString(path), "PNG", 9);
            records.push_back(bench::captureOf(path, 1000 - i));
        }
    }
};

const Captures& captures() {
    static const Captures c;
    return c;
}

/// An editor model over the captures, with everything the window needs.
struct World {
    bench::ScratchFolder folder;
    TimerSleeper sleeper;
    std::shared_ptr<DraftStore> drafts = makeActor<DraftStore>(folder.file("Drafts"));
    PreferencesModel preferences{
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>())};
    MemoryDefaultsDomain defaults;
    app::Appearance appearance{defaults, nullptr};
    app::UpdateController updates{nullptr, QString()};
    bench::RealEditorPieces pieces;
    std::unique_ptr<app::EditorModel> model;

    explicit World(std::optional<AnnotationDocument> draft = std::nullopt) {
        if (draft) (void)drafts->saveImmediately(AnnotationDraft{*draft, std::nullopt}, captures().records[0].id());
        const std::shared_ptr<const BookmarkProvider> bookmarks = CoreServices().bookmarks();
        model = std::make_unique<app::EditorModel>(
            std::make_shared<bench::MemoryHistory>(captures().records), drafts, preferences,
            pieces.services(sleeper, bookmarks));
    }
    ~World() {
        model.reset();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
    }
    void loaded() {
        bench::spinUntil([&] { return model->currentSession() != nullptr; });
    }
};

double ms(qint64 ns) {
    return ns / 1e6;
}

void BM_WindowOpen(benchmark::State& state) {
    (void)captures();
    std::vector<double> tabs, shownAt, layout, loaded, paintStart, paintEnd;
    for (auto _ : state) {
        state.PauseTiming();
        World world;
        app::EditorWindowController controller(*world.model, world.defaults, world.appearance, world.updates,
                                               world.pieces.viewServices(world.sleeper), [] {});
        std::optional<qint64> laidOut, tabsAt, loadedAt;
        QElapsedTimer clock;
        QObject::connect(world.model.get(), &app::EditorModel::tabsChanged, [&] {
            if (!tabsAt && world.model->tabs().size() == 3) tabsAt = clock.nsecsElapsed();
        });
        QObject::connect(world.model.get(), &app::EditorModel::loadStateChanged, [&] {
            if (!loadedAt && world.model->currentLoadState() == app::ImageLoadState::loaded)
                loadedAt = clock.nsecsElapsed();
        });
        state.ResumeTiming();
        clock.start();
        controller.show();
        const qint64 shown = clock.nsecsElapsed();
        app::EditorView& view = controller.window()->view();
        QWidget* viewport = view.canvas()->view().viewport();
        FirstPaint firstPaint(viewport, [&] { return loadedAt.has_value(); });
        firstPaint.clock = clock;
        struct Sized : QObject {
            std::function<void()> onResize;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Resize) onResize();
                return false;
            }
        } sized;
        sized.onResize = [&] {
            if (!laidOut) laidOut = clock.nsecsElapsed();
        };
        view.contentArea()->installEventFilter(&sized);
        if (view.contentArea()->width() > 0 && !laidOut) laidOut = shown;
        bench::spinUntil([&] { return firstPaint.end.has_value(); });
        state.PauseTiming();
        view.contentArea()->removeEventFilter(&sized);
        tabs.push_back(ms(tabsAt.value_or(0)));
        shownAt.push_back(ms(shown));
        layout.push_back(ms(laidOut.value_or(shown)));
        loaded.push_back(ms(*loadedAt));
        paintStart.push_back(ms(*firstPaint.start));
        paintEnd.push_back(ms(*firstPaint.end));
        controller.window()->close();
        state.ResumeTiming();
    }
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / v.size();
    };
    // A timeline from the call, in milliseconds: the reload of a history in
    // memory ends inside show(), and the first layout happens when it shows.
    state.counters["at_tabs_reloaded"] = mean(tabs);
    state.counters["at_first_layout"] = mean(layout);
    state.counters["at_show_returned"] = mean(shownAt);
    state.counters["at_image_loaded"] = mean(loaded);
    state.counters["at_paint_start"] = mean(paintStart);
    state.counters["at_paint_end"] = mean(paintEnd);
}

/// The peer: a bare canvas made and shown over a loaded model, to the end of its first paint.
void BM_BareCanvasFirstPaint(benchmark::State& state) {
    World world;
    world.model->windowDidShow();
    (void)world.model->reloadTabs();
    world.loaded();
    std::vector<double> total, paint;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        app::AnnotationCanvas canvas(*world.model, app::CanvasActions{});
        FirstPaint firstPaint(canvas.view().viewport(), [&] { return !canvas.fitPending(); });
        firstPaint.clock = clock;
        canvas.resize(1100, 711);
        canvas.show();
        bench::spinUntil([&] { return firstPaint.end.has_value(); });
        total.push_back(ms(*firstPaint.end));
        paint.push_back(ms(*firstPaint.end - *firstPaint.start));
    }
    double sum = 0, sumPaint = 0;
    for (std::size_t i = 0; i < total.size(); ++i) {
        sum += total[i];
        sumPaint += paint[i];
    }
    state.counters["to_first_paint_ms"] = sum / total.size();
    state.counters["paint_ms"] = sumPaint / paint.size();
}

/// 500 select-tool moves of a rectangle with a synchronous repaint after
/// each: on a bare canvas (range 0), in the full window (1), and in the full
/// window with the floating panels hidden (2: the window's own share).
void BM_DragUnderPanels(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    World world(bench::busyDocument(Size{5120, 2880}));
    std::unique_ptr<app::EditorWindowController> controller;
    std::unique_ptr<app::AnnotationCanvas> bare;
    app::AnnotationCanvasView* view = nullptr;
    if (full) {
        controller = std::make_unique<app::EditorWindowController>(
            *world.model, world.defaults, world.appearance, world.updates, world.pieces.viewServices(world.sleeper),
            [] {});
        controller->show();
        world.loaded();
        controller->window()->resize(kWindow);
        view = &controller->window()->view().canvas()->view();
        if (state.range(0) == 2) {
            app::EditorView& editor = controller->window()->view();
            for (QWidget* panel : {static_cast<QWidget*>(editor.toolRail()), static_cast<QWidget*>(editor.styleBar()),
                                   static_cast<QWidget*>(editor.zoomPill())})
                panel->hide();
        }
    } else {
        world.model->windowDidShow();
        (void)world.model->reloadTabs();
        world.loaded();
        bare = std::make_unique<app::AnnotationCanvas>(*world.model, app::CanvasActions{});
        bare->resize(1100, 711);
        bare->show();
        view = &bare->view();
    }
    world.model->setTool(app::EditorTool::select);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const Annotation target = world.model->currentSession()->document().annotations->at(41);
    const Rect b = target.bounds();
    QWidget* viewport = view->viewport();
    const double m = view->magnification();
    const QPointF start = view->imageOrigin() + QPointF(b.minX() * m, b.midY() * m);
    std::vector<double> perEvent;
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        bench::timeDragMoves(viewport, start, true, perEvent);
        QMouseEvent release(QEvent::MouseButtonRelease, start, viewport->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        state.PauseTiming();
        world.model->undo();
        state.ResumeTiming();
    }
    std::sort(perEvent.begin(), perEvent.end());
    double sum = 0;
    for (double v : perEvent) sum += v;
    state.counters["mean_ms"] = perEvent.empty() ? 0 : sum / perEvent.size();
    state.counters["p95_ms"] = perEvent.empty() ? 0 : perEvent[perEvent.size() * 95 / 100];
    state.counters["m"] = m;
    if (controller) controller->window()->close();
}

} // namespace

BENCHMARK(BM_WindowOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCanvasFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DragUnderPanels)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return bench::runEditorBenchmarks(argc, argv);
}
