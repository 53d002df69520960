// The canvas the user looks at, on a 5120 × 2880 screenshot-like capture
// (written as PNG through the exporter, page cache warm) with the shared busy
// document of 200 annotations, in the editor's 1100 × 711 content area,
// offscreen:
// - first paint: from select() of a tab never loaded to the end of the
//   canvas's first paint at fit, split into the decode and conversion on the
//   pool, the hand-off with the draft read, the session's creation, the fit
//   and the paint (with the area-averaged copy); the stages alone beside it;
//   peers in the same run: a QLabel showing the file read with QImageReader
//   and smooth-scaled to the fit, and a QGraphicsView with a pixmap item at
//   the fit scale. Goal: under 150 ms.
// - a full-viewport repaint at fit, 100 % and 400 % (centred), with the image
//   alone, with the annotations, and with a crop and a selection too; the
//   peer is the QGraphicsView at the same scales. Goal: one 60 Hz frame (16 ms).
// - a select-tool drag: 500 moves of a rectangle, each followed by a
//   synchronous repaint (mean and p95 per event, and the process's CPU time
//   per event, Qt's fill threads included), and the same moves without the
//   repaint (the model's share). Goal: mean at most 8 ms, p95 at most 16 ms
//   at fit. The peer, in the same run: a QGraphicsView at the fit scale with
//   the image as a pixmap item and the same 200 annotations as movable items
//   drawn by the same renderer, one of them dragged by the same 500 moves,
//   each followed by the view's own update.
//
//   ./build/bench/bench_editor_canvas [--benchmark_filter=FirstPaint]
#include "EditorBench.h"

#include "Async/Sleeper.h"
#include "Composition/CoreServices.h"
#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/Canvas/ZoomMath.h"
#include "ImageProcessing/ImageExporter.h"
#include "ImageProcessing/VipsQImage.h"
#include "Persistence/DraftStore.h"
#include "Rendering/AnnotationRenderer.h"
#include "Rendering/ImageLoader.h"

#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <fstream>

#include <time.h>

using namespace tavrelo;

namespace {

const QSize kHost(1100, 711);
constexpr int kWidth = 5120;
constexpr int kHeight = 2880;

/// The capture as a file, written once per run and read back once so that
/// every measurement finds it in the page cache.
struct CaptureFile {
    bench::ScratchFolder folder;
    std::string path = folder.file("shot.png");
    std::string small = folder.file("small.png");

    CaptureFile() {
        const auto bytes = ImageExporter::encode(bench::busyScreenshot(kWidth, kHeight), ImageFormat::png, 1);
        const auto tiny = ImageExporter::encode(bench::busyScreenshot(64, 64), ImageFormat::png, 1);
        if (!bytes || !tiny || !ImageExporter::write(*bytes, path, true) || !ImageExporter::write(*tiny, small, true))
            std::abort();
        std::ifstream warm(path, std::ios::binary);
        std::string sink((std::istreambuf_iterator<char>(warm)), std::istreambuf_iterator<char>());
    }
};

const CaptureFile& captureFile() {
    static const CaptureFile file;
    return file;
}

/// The image as the editor holds it once loaded.
const QImage& loadedImage() {
    static const QImage image = ImageLoader::loadImage(captureFile().path).valueOr(QImage());
    return image;
}

double fitScale() {
    return *app::ZoomMath::fitScale(kHost.width(), kHost.height(), kWidth, kHeight);
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

/// Notes when a widget receives a paint event that `wanted` approves.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, std::function<bool()> wanted) : wanted_(std::move(wanted)) {
        widget->installEventFilter(this);
    }
    bool seen = false;
    qint64 at = 0;
    const QElapsedTimer* clock = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen && wanted_()) {
            seen = true;
            at = clock ? clock->nsecsElapsed() : 0;
        }
        return false;
    }

private:
    std::function<bool()> wanted_;
};

enum class Variant { imageAlone, annotations, cropAndSelection };

struct CanvasEditor : bench::SingleCaptureStores {
    bench::RealEditorPieces pieces;
    std::unique_ptr<app::EditorModel> model;
    std::unique_ptr<app::AnnotationCanvas> canvas;

    explicit CanvasEditor(Variant variant) {
        record = bench::captureOf(captureFile().path, 100);
        std::optional<Uuid> selected;
        if (variant != Variant::imageAlone) {
            AnnotationDocument document = bench::busyDocument(Size{kWidth, kHeight});
            if (variant == Variant::cropAndSelection) {
                document.crop = Rect(200, 150, 4000, 2200);
                selected = bench::firstOf<AnnotationShape::Rectangle>(document)->id();
            }
            (void)drafts->saveImmediately(AnnotationDraft{document, std::nullopt}, record.id());
        }
        app::EditorImageSource images{
            [](const StoredFileReference&) -> std::optional<QImage> { return loadedImage(); },
            [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; },
        };
        model = std::make_unique<app::EditorModel>(
            std::make_shared<bench::MemoryHistory>(std::vector<CaptureRecord>{record}), drafts, preferences,
            pieces.services(sleeper, images));
        model->windowDidShow();
        (void)model->reloadTabs();
        bench::spinUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; });
        model->setSelectedAnnotationID(selected);
        canvas = std::make_unique<app::AnnotationCanvas>(*model, app::CanvasActions{});
        canvas->resize(kHost);
        canvas->show();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    ~CanvasEditor() {
        canvas.reset();
        model.reset();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
    app::AnnotationCanvasView& view() { return canvas->view(); }
    void zoom(int kind) {
        if (kind == 1) view().setMagnification(1);
        if (kind == 2) view().setMagnification(4);
        view().centreOn({kWidth / 2.0, kHeight / 2.0});
    }
};

// ---------------------------------------------------------------------------
// First paint

/// The split of one first paint, in ms from select().
struct FirstPaintSplit {
    double load = 0;    ///< decode + conversion on the pool (loadImage)
    double image = 0;   ///< the image stored by the model (after the hand-off and the draft read)
    double session = 0; ///< the session made from the draft
    double paint = 0;   ///< the canvas's paint event at fit began
    double end = 0;     ///< the paint ended
    int earlierPaints = 0;
};

/// `serial` makes the document's texts new to this process: a first paint
/// finds no outline kept from an earlier one.
FirstPaintSplit firstPaintOnce(int serial) {
    TimerSleeper sleeper;
    PreferencesModel preferences(
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>()));
    bench::ScratchFolder folder;
    const CaptureRecord small = bench::captureOf(captureFile().small, 200);
    const CaptureRecord large = bench::captureOf(captureFile().path, 100);
    auto drafts = makeActor<DraftStore>(folder.file("Drafts"));
    (void)drafts->saveImmediately(
        AnnotationDraft{bench::busyDocument(Size{kWidth, kHeight}, {.serial = serial}), std::nullopt}, large.id());
    bench::RealEditorPieces pieces;
    auto services = pieces.services(sleeper, CoreServices().bookmarks());
    services.images.thumbnail = [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; };
    // The real loader, timed where it runs.
    auto loadMs = std::make_shared<std::atomic<double>>(0);
    services.images.image = [real = services.images.image, loadMs](const StoredFileReference& reference) {
        QElapsedTimer t;
        t.start();
        auto image = real(reference);
        *loadMs = msSince(t);
        return image;
    };
    auto model = std::make_unique<app::EditorModel>(
        std::make_shared<bench::MemoryHistory>(std::vector<CaptureRecord>{small, large}), drafts, preferences,
        std::move(services));
    model->windowDidShow();
    (void)model->reloadTabs();
    bench::spinUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; });
    auto canvas = std::make_unique<app::AnnotationCanvas>(*model, app::CanvasActions{});
    canvas->resize(kHost);
    canvas->show();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();

    FirstPaintSplit split;
    QElapsedTimer clock;
    const double fit = fitScale();
    app::AnnotationCanvasView& view = canvas->view();
    int paints = 0;
    PaintWatch watch(view.viewport(), [&] {
        const bool atFit = view.image().width() == kWidth && view.magnification() == fit;
        if (!atFit) ++paints;
        return atFit;
    });
    watch.clock = &clock;
    QObject::connect(model.get(), &app::EditorModel::imageChanged, [&](const Uuid& id) {
        if (id == large.id() && split.image == 0) split.image = msSince(clock);
    });
    QObject::connect(model.get(), &app::EditorModel::sessionChanged, [&](const Uuid& id) {
        if (id == large.id() && split.session == 0) split.session = msSince(clock);
    });
    paints = 0;
    clock.start();
    model->select(large.id());
    bench::spinUntil([&] { return watch.seen; });
    split.end = msSince(clock);
    split.paint = static_cast<double>(watch.at) / 1e6;
    split.load = *loadMs;
    split.earlierPaints = paints;
    canvas.reset();
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    return split;
}

void BM_FirstPaint(benchmark::State& state) {
    (void)captureFile();
    std::vector<double> total, load, handOff, session, fitAndLayout, paint;
    int earlier = 0;
    int serial = 0;
    for (auto _ : state) {
        const FirstPaintSplit s = firstPaintOnce(++serial);
        state.SetIterationTime(s.end / 1e3);
        total.push_back(s.end);
        load.push_back(s.load);
        handOff.push_back(s.image - s.load);
        session.push_back(s.session - s.image);
        fitAndLayout.push_back(s.paint - s.session);
        paint.push_back(s.end - s.paint);
        earlier = std::max(earlier, s.earlierPaints);
    }
    state.counters["median_ms"] = median(total);
    state.counters["decode_convert_ms"] = median(load);
    state.counters["handoff_draft_ms"] = median(handOff);
    state.counters["session_ms"] = median(session);
    state.counters["fit_layout_ms"] = median(fitAndLayout);
    state.counters["paint_ms"] = median(paint);
    state.counters["paints_before_fit"] = earlier;
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

/// The stages alone: decode into memory, conversion of that to a QImage,
/// both in one pass as the loader does them, and the area-averaged copy.
void BM_FirstPaintStage(benchmark::State& state) {
    const std::string& path = captureFile().path;
    const auto decoded = ImageLoader::loadVipsImage(path);
    const QImage& image = loadedImage();
    const double m = fitScale();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(ImageLoader::loadVipsImage(path)); break;
        case 1: benchmark::DoNotOptimize(toQImage(*decoded)); break;
        case 2: benchmark::DoNotOptimize(ImageLoader::loadImage(path)); break;
        default:
            benchmark::DoNotOptimize(image.scaled(static_cast<int>(std::lround(kWidth * m)),
                                                  static_cast<int>(std::lround(kHeight * m)), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
        }
    }
    static const char* names[] = {"decode (loadVipsImage)", "conversion (toQImage)", "decode+conversion (loadImage)",
                                  "area-averaged copy"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_FirstPaintStage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(10);

/// A stock viewer's floor: the file read with QImageReader and shown at the
/// fit, by a QLabel (smooth-scaled copy) or a QGraphicsView (pixmap item).
void BM_FirstPaintPeer(benchmark::State& state) {
    const QString path = QString::fromStdString(captureFile().path);
    const double m = fitScale();
    const bool graphicsView = state.range(0) != 0;
    for (auto _ : state) {
        QGraphicsScene scene;
        QGraphicsView view(&scene);
        QLabel label;
        label.setAlignment(Qt::AlignCenter);
        QWidget& shown = graphicsView ? static_cast<QWidget&>(view) : label;
        shown.resize(kHost);
        shown.show();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QElapsedTimer clock;
        bool filled = false;
        PaintWatch watch(graphicsView ? view.viewport() : &label, [&] { return filled; });
        clock.start();
        QImageReader reader(path);
        QImageReader::setAllocationLimit(1024);
        const QImage image = reader.read();
        if (graphicsView) {
            QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(image));
            item->setTransformationMode(Qt::SmoothTransformation);
            view.scale(m, m);
        } else {
            label.setPixmap(QPixmap::fromImage(image.scaled(static_cast<int>(std::lround(kWidth * m)),
                                                            static_cast<int>(std::lround(kHeight * m)),
                                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        }
        filled = true;
        bench::spinUntil([&] { return watch.seen; });
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.SetLabel(graphicsView ? "QGraphicsView" : "QLabel");
}
BENCHMARK(BM_FirstPaintPeer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// ---------------------------------------------------------------------------
// Full-viewport repaint

void BM_CanvasRepaint(benchmark::State& state) {
    CanvasEditor editor(static_cast<Variant>(state.range(1)));
    editor.zoom(static_cast<int>(state.range(0)));
    QWidget* viewport = editor.view().viewport();
    viewport->repaint(); // the area-averaged copy is made once per zoom
    for (auto _ : state) viewport->repaint();
    state.counters["m"] = editor.view().magnification();
}
BENCHMARK(BM_CanvasRepaint)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_GraphicsViewRepaint(benchmark::State& state) {
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(loadedImage()));
    item->setTransformationMode(Qt::SmoothTransformation);
    QGraphicsView view(&scene);
    view.resize(kHost);
    const double scales[] = {fitScale(), 1, 4};
    view.scale(scales[state.range(0)], scales[state.range(0)]);
    view.centerOn(kWidth / 2.0, kHeight / 2.0);
    view.show();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    for (auto _ : state) view.viewport()->repaint();
}
BENCHMARK(BM_GraphicsViewRepaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Drag

/// The process's CPU time in ms: the main thread's and Qt's fill threads'.
double processCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

/// Mean and p95 of the events' wall times, and their CPU time each.
void dragCounters(benchmark::State& state, std::vector<double> perEvent, double cpu) {
    std::sort(perEvent.begin(), perEvent.end());
    double sum = 0;
    for (double v : perEvent) sum += v;
    const double n = static_cast<double>(perEvent.size());
    state.counters["mean_ms"] = perEvent.empty() ? 0 : sum / n;
    state.counters["p95_ms"] = perEvent.empty() ? 0 : perEvent[perEvent.size() * 95 / 100];
    state.counters["cpu_ms_per_event"] = perEvent.empty() ? 0 : cpu / n;
}

/// 500 moves of a rectangle with the select tool; with or without a repaint after each.
void BM_CanvasDrag(benchmark::State& state) {
    const bool repaint = state.range(0) != 0;
    CanvasEditor editor(Variant::annotations);
    editor.model->setTool(app::EditorTool::select);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const Rect b = bench::firstOf<AnnotationShape::Rectangle>(editor.model->currentSession()->document())->bounds();
    QWidget* viewport = editor.view().viewport();
    const double m = editor.view().magnification();
    const QPointF start = editor.view().imageOrigin() + QPointF(b.minX() * m, b.midY() * m);
    std::vector<double> perEvent;
    double cpu = 0;
    for (auto _ : state) {
        bench::sendButton(viewport, start, true);
        if (!editor.canvas->interaction().isDragging()) {
            state.SkipWithError("the press did not start a move");
            break;
        }
        const double cpuStart = processCpuMs();
        bench::timeDragMoves(viewport, start, repaint, perEvent);
        cpu += processCpuMs() - cpuStart;
        bench::sendButton(viewport, start, false);
        state.PauseTiming();
        // One gesture, one undo step.
        AnnotationSession check = *editor.model->currentSession();
        const bool stepped = check.canUndo();
        check.undo();
        if (!stepped || check.canUndo()) state.SkipWithError("the drag did not leave exactly one undo step");
        editor.model->undo();
        state.ResumeTiming();
    }
    dragCounters(state, std::move(perEvent), cpu);
}
BENCHMARK(BM_CanvasDrag)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

/// One annotation as a graphics item, drawn by the editor's renderer.
class AnnotationItem final : public QGraphicsItem {
public:
    explicit AnnotationItem(Annotation annotation) : annotation_(std::move(annotation)) {
        const double reach = annotation_.style.lineWidth * 2 + annotation_.style.fontSize;
        const Rect b = annotation_.bounds().standardized();
        bounds_ = QRectF(b.x - reach, b.y - reach, b.width + 2 * reach, b.height + 2 * reach);
        setFlag(QGraphicsItem::ItemIsMovable);
    }
    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        AnnotationRenderer::draw(annotation_, *painter);
    }

private:
    Annotation annotation_;
    QRectF bounds_;
};

/// The peer of the drag: the same 200 annotations as items of a QGraphicsView
/// at the fit scale, one rectangle dragged by the same moves, each followed by
/// the view's own (minimal) update.
void BM_GraphicsViewDrag(benchmark::State& state) {
    QGraphicsScene scene;
    scene.addPixmap(QPixmap::fromImage(loadedImage()))->setTransformationMode(Qt::SmoothTransformation);
    const AnnotationDocument document = bench::busyDocument(Size{kWidth, kHeight});
    const Annotation* dragged = bench::firstOf<AnnotationShape::Rectangle>(document);
    for (const Annotation& a : *document.annotations) scene.addItem(new AnnotationItem(a));
    QGraphicsView view(&scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(kHost);
    view.scale(fitScale(), fitScale());
    view.centerOn(kWidth / 2.0, kHeight / 2.0);
    view.show();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    QWidget* viewport = view.viewport();
    const Rect b = dragged->bounds();
    const QPointF start = view.mapFromScene(QPointF(b.minX(), b.midY()));
    std::vector<double> perEvent;
    double cpu = 0;
    for (auto _ : state) {
        bench::sendButton(viewport, start, true);
        if (!scene.mouseGrabberItem()) {
            state.SkipWithError("the press took no item");
            break;
        }
        const double cpuStart = processCpuMs();
        // The scene's change is posted; the update of the region it dirtied
        // is posted in turn, and painted.
        bench::timeDragMovesWith(
            viewport, start,
            [] {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::sendPostedEvents();
            },
            perEvent);
        cpu += processCpuMs() - cpuStart;
        bench::sendButton(viewport, start, false);
    }
    dragCounters(state, std::move(perEvent), cpu);
}
BENCHMARK(BM_GraphicsViewDrag)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    return bench::runEditorBenchmarks(argc, argv);
}
