// The canvas under the pointer, on a 5120 × 2880 capture in the editor's
// 1100 × 711 content area, offscreen:
// - a full-viewport repaint at fit, 100 % and 400 % (centred), with the image
//   alone, with 200 mixed annotations, and with a crop and a selection too;
//   the peer is a QGraphicsView with the image as a pixmap item;
// - a select-tool drag: 500 moves of a rectangle, each followed by a
//   synchronous repaint (mean and p95 per event), and the same moves without
//   the repaint (the model's share).
// The goal is one 60 Hz frame (16 ms).
//
//   ./build/bench/bench_editor_canvas
#include "EditorBench.h"

#include "Async/Sleeper.h"
#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Persistence/DraftStore.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace tavrelo;

namespace {

const QSize kHost(1100, 711);

/// A screenshot-like image: light background, 1-px rules and rows of small text.
const QImage& screenshot() {
    static const QImage image = [] {
        QImage i(5120, 2880, QImage::Format_RGBX8888);
        i.fill(QColor(246, 246, 248));
        QPainter p(&i);
        p.setPen(QColor(60, 60, 70));
        for (int x = 0; x < i.width(); x += 50) p.drawLine(x, 0, x, i.height());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        p.setFont(font);
        for (int y = 30; y < i.height(); y += 24) p.drawText(40, y, QStringLiteral("the quick brown fox jumps"));
        return i;
    }();
    return image;
}

enum class Variant { imageAlone, annotations, cropAndSelection };

struct CanvasEditor : bench::SingleCaptureStores {
    std::unique_ptr<app::EditorModel> model;
    std::unique_ptr<app::AnnotationCanvas> canvas;

    explicit CanvasEditor(Variant variant) {
        const Size size{5120, 2880};
        if (variant != Variant::imageAlone) {
            AnnotationDocument document = bench::busyDocument(size);
            if (variant == Variant::cropAndSelection) document.crop = Rect(200, 150, 4000, 2200);
            (void)drafts->saveImmediately(AnnotationDraft{document, std::nullopt}, record.id());
        }
        app::EditorImageSource images{
            [](const StoredFileReference&) -> std::optional<QImage> { return screenshot(); },
            [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; },
        };
        model = std::make_unique<app::EditorModel>(
            std::make_shared<bench::MemoryHistory>(std::vector<CaptureRecord>{record}), drafts, preferences,
            app::EditorServices{sleeper, images, app::EditorServices::makeThumbnailPool(), nullptr, nullptr});
        (void)model->reloadTabs();
        bench::spinUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; });
        if (variant == Variant::cropAndSelection)
            model->setSelectedAnnotationID(model->currentSession()->document().annotations->at(41).id());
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
        view().centreOn({2560, 1440});
    }
};

void BM_CanvasRepaint(benchmark::State& state) {
    CanvasEditor editor(static_cast<Variant>(state.range(1)));
    editor.zoom(static_cast<int>(state.range(0)));
    QWidget* viewport = editor.view().viewport();
    viewport->repaint(); // the area-averaged copy is made once per zoom
    for (auto _ : state) viewport->repaint();
    state.counters["m"] = editor.view().magnification();
}

void BM_GraphicsViewRepaint(benchmark::State& state) {
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(screenshot()));
    item->setTransformationMode(Qt::SmoothTransformation);
    QGraphicsView view(&scene);
    view.resize(kHost);
    const double fit = std::min((711.0 - 170) / 2880, (1100.0 - 190) / 5120);
    const double scales[] = {fit, 1, 4};
    view.scale(scales[state.range(0)], scales[state.range(0)]);
    view.centerOn(2560, 1440);
    view.show();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    for (auto _ : state) view.viewport()->repaint();
}

/// 500 moves of a rectangle with the select tool; with or without a repaint after each.
void BM_CanvasDrag(benchmark::State& state) {
    const bool repaint = state.range(0) != 0;
    CanvasEditor editor(Variant::annotations);
    editor.model->setTool(app::EditorTool::select);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const Annotation target = editor.model->currentSession()->document().annotations->at(41);
    const Rect b = target.bounds();
    QWidget* viewport = editor.view().viewport();
    const double m = editor.view().magnification();
    const QPointF start = editor.view().imageOrigin() + QPointF(b.minX() * m, b.midY() * m);
    std::vector<double> perEvent;
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, start, viewport->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &press);
        for (int i = 1; i <= 500; ++i) {
            const QPointF at = start + QPointF(i % 200, (i / 200) * 3);
            QElapsedTimer timer;
            timer.start();
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
            if (repaint) viewport->repaint();
            perEvent.push_back(timer.nsecsElapsed() / 1e6);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, start, viewport->mapToGlobal(start), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &release);
        state.PauseTiming();
        // One gesture, one undo step.
        AnnotationSession check = *editor.model->currentSession();
        check.undo();
        if (check.canUndo()) state.SkipWithError("the drag left more than one undo step");
        editor.model->undo();
        state.ResumeTiming();
    }
    std::sort(perEvent.begin(), perEvent.end());
    double sum = 0;
    for (double v : perEvent) sum += v;
    state.counters["mean_ms"] = perEvent.empty() ? 0 : sum / perEvent.size();
    state.counters["p95_ms"] = perEvent.empty() ? 0 : perEvent[perEvent.size() * 95 / 100];
}

} // namespace

BENCHMARK(BM_CanvasRepaint)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphicsViewRepaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanvasDrag)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    return bench::runEditorBenchmarks(argc, argv);
}
