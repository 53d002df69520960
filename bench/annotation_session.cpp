// What 200 undo steps of a document with a 1,000-point freehand stroke cost:
// documents share their annotation lists and stroke points until one of them
// changes, so a step costs what it changed. The "detached" variants make every
// step copy the whole stroke, which is what deep copies of documents would pay.
//
//   ./build/bench/bench_annotation_session
#include "Editing/AnnotationGeometry.h"
#include "Editing/AnnotationSession.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdint>

using namespace tavrelo;

namespace {

constexpr int kStrokePoints = 1000;
constexpr int kSteps = static_cast<int>(AnnotationSession::maximumUndoSteps);

AnnotationDocument documentWithStroke() {
    std::vector<Point> points;
    points.reserve(kStrokePoints);
    for (int i = 0; i < kStrokePoints; ++i) points.push_back({i * 0.5, 100 + 40 * std::sin(i * 0.05)});
    std::vector<Annotation> list{
        Annotation{Uuid::random(), AnnotationShape::Freehand{std::move(points)}, AnnotationStyle::kDefault},
        Annotation{Uuid::random(), AnnotationShape::Rectangle{Rect(10, 10, 50, 50)}, AnnotationStyle::kDefault},
    };
    return AnnotationDocument(Size{1920, 1080}, std::nullopt, std::move(list));
}

/// Moves the small rectangle; the stroke is untouched.
void moveRectangle(AnnotationDocument& d) {
    auto& list = d.annotations.mutate();
    list[1] = translated(list[1], 1, 0);
}

/// The same, but the stroke is detached from the previous document as well.
void moveRectangleDetachingStroke(AnnotationDocument& d) {
    auto& list = d.annotations.mutate();
    std::get<AnnotationShape::Freehand>(list[0].shape.kind).points.mutate();
    list[1] = translated(list[1], 1, 0);
}

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

template <void (*Change)(AnnotationDocument&)> void BM_TwoHundredSteps(benchmark::State& state) {
    const AnnotationDocument start = documentWithStroke();
    std::size_t heldBytes = 0;
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        AnnotationSession session(start);
        for (int i = 0; i < kSteps; ++i) session.apply(Change);
        heldBytes = heapInUse() - before;
        benchmark::DoNotOptimize(session);
    }
    state.counters["heap_bytes_held"] = static_cast<double>(heldBytes);
    state.counters["per_step"] =
        benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// The editor copies a tab's session for every change and writes it back.
void BM_CopyFullSession(benchmark::State& state) {
    AnnotationSession session(documentWithStroke());
    for (int i = 0; i < kSteps; ++i) session.apply(moveRectangle);
    for (auto _ : state) {
        AnnotationSession copy = session;
        benchmark::DoNotOptimize(copy);
    }
}

/// What copying that session would at least cost with deep copies: every stroke copied.
void BM_CopyFullSessionDeepBaseline(benchmark::State& state) {
    const AnnotationDocument doc = documentWithStroke();
    const auto& stroke = *std::get<AnnotationShape::Freehand>(doc.annotations->front().shape.kind).points;
    const std::vector<std::vector<Point>> strokes(kSteps + 1, stroke);
    for (auto _ : state) {
        std::vector<std::vector<Point>> copy = strokes;
        benchmark::DoNotOptimize(copy);
    }
}

/// A gesture that draws a 1,000-point stroke, one point per update, ended as one step.
void BM_DrawStrokeAsOneGesture(benchmark::State& state) {
    const AnnotationDocument start = documentWithStroke();
    for (auto _ : state) {
        AnnotationSession session(start);
        session.updateInteraction([](AnnotationDocument& d) {
            d.annotations.mutate().push_back(
                Annotation{Uuid::random(), AnnotationShape::Freehand{}, AnnotationStyle::kDefault});
        });
        for (int i = 0; i < kStrokePoints; ++i) {
            session.updateInteraction([i](AnnotationDocument& d) {
                auto& stroke = std::get<AnnotationShape::Freehand>(d.annotations.mutate().back().shape.kind);
                stroke.points.mutate().push_back({static_cast<double>(i), static_cast<double>(i)});
            });
        }
        session.endInteraction();
        benchmark::DoNotOptimize(session);
    }
}

} // namespace

BENCHMARK(BM_TwoHundredSteps<moveRectangle>)->Name("TwoHundredSteps/shared")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoHundredSteps<moveRectangleDetachingStroke>)
    ->Name("TwoHundredSteps/detached")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFullSession)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyFullSessionDeepBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawStrokeAsOneGesture)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
