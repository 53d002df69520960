// What one call of the editor's edit gateway costs on a busy capture: 200
// annotations (20 freehand strokes of 300 points, 20 texts, the rest mixed),
// one connected observer, at undo depths 0, 50, 100 and 200. A drag step
// changes the document in place; a one-shot apply records an undo step (the
// oldest is dropped at 200). The goal is a flat line far below a frame; the
// floor is the session alone (bench_annotation_session).
//
//   ./build/bench/bench_editor_edit_step
#include "EditorBench.h"

#include "Async/Sleeper.h"
#include "Editing/AnnotationGeometry.h"
#include "Persistence/DraftStore.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tavrelo;

namespace {

struct Editor : bench::SingleCaptureStores {
    bench::RealEditorPieces pieces;
    std::unique_ptr<app::EditorModel> model;
    std::size_t observed = 0;

    Editor() {
        const Size size{1920, 1080};
        (void)drafts->saveImmediately(AnnotationDraft{bench::busyDocument(size), std::nullopt}, record.id());
        app::EditorImageSource images{
            [](const StoredFileReference&) -> std::optional<QImage> {
                QImage image(1920, 1080, QImage::Format_RGBX8888);
                image.fill(Qt::white);
                return image;
            },
            [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; },
        };
        model = std::make_unique<app::EditorModel>(
            std::make_shared<bench::MemoryHistory>(std::vector<CaptureRecord>{record}), drafts, preferences,
            pieces.services(sleeper, images));
        QObject::connect(model.get(), &app::EditorModel::sessionChanged,
                         [this](const Uuid&) { observed += model->currentSession()->document().annotations->size(); });
        model->windowDidShow();
        (void)model->reloadTabs();
        bench::spinUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; });
    }
    ~Editor() {
        model.reset();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }

    void deepen(int depth) {
        for (int i = 0; i < depth; ++i)
            model->edit([i](AnnotationSession& s) { s.apply([i](AnnotationDocument& d) { moveOne(d, i); }); });
    }
    static void moveOne(AnnotationDocument& d, int i) {
        auto& list = d.annotations.mutate();
        const std::size_t k = 40 + static_cast<std::size_t>(i) % 160;
        list[k] = translated(list[k], 1, 0);
    }
};

void BM_EditDragStep(benchmark::State& state) {
    Editor editor;
    editor.deepen(static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        editor.model->edit(
            [i](AnnotationSession& s) { s.updateInteraction([i](AnnotationDocument& d) { Editor::moveOne(d, i); }); });
        if (++i % 256 == 0) QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(editor.observed);
}
BENCHMARK(BM_EditDragStep)->Arg(0)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_EditOneShotApply(benchmark::State& state) {
    Editor editor;
    const int depth = static_cast<int>(state.range(0));
    editor.deepen(depth);
    int i = 0;
    for (auto _ : state) {
        editor.model->edit(
            [i](AnnotationSession& s) { s.apply([i](AnnotationDocument& d) { Editor::moveOne(d, i); }); });
        // Back to the measured depth, untimed (at 200 the oldest step goes anyway).
        if (depth < 200) {
            state.PauseTiming();
            editor.model->undo();
            state.ResumeTiming();
        }
        if (++i % 256 == 0) QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(editor.observed);
}
BENCHMARK(BM_EditOneShotApply)->Arg(0)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runEditorBenchmarks(argc, argv);
}
