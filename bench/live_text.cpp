// Live text on the canvas: reading a capture with every character's box so
// that its text can be selected in place. On the 2880 x 1800 light screenshot
// of bench/text_recognition.cpp, with an empty document and with 50
// annotations:
//   - analysis/cold: flatten and read with character boxes on a new thread
//     (the recogniser's data loaded first);
//   - analysis/warm: the same through readLayoutFlattened on the recognition
//     pool, its threads loaded;
//   - boxes-vs-plain: a plain recognize and a read with boxes of the same
//     rendered image, alternated, and what the boxes add;
//   - schedule-to-applied: from schedule(true) with the recognise-text tool to
//     the layer holding its analysis, with the longest main-thread stall while
//     it ran (stall-ms; an idle loop shows what the machine adds);
//   - cli/psm3-tsv: `tesseract IMG out -l eng --psm 3 tsv` (word boxes) on the
//     same PNG, in the same run.
//
//   ./build/bench/bench_live_text [--benchmark_filter=...]
#include "ScreenshotGenerator.h"
#include "StallMeter.h"

#include "Async/Sleeper.h"
#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Canvas/LiveTextHost.h"
#include "Editor/Canvas/LiveTextOverlay.h"
#include "Recognition/RecognitionLanguages.h"
#include "Recognition/TextRecognizer.h"
#include "Recognition/TextRecognizerAsync.h"
#include "Rendering/AnnotationRenderer.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <thread>

using namespace tavrelo;

namespace {

struct Capture {
    std::string name;
    QImage image;
    AnnotationDocument document;
};

/// `count` annotations spread over the file list: arrows, boxes, ellipses,
/// numbered counters and text labels (no redactions, which would hide text).
AnnotationDocument annotated(Size size, int count) {
    std::vector<Annotation> list;
    const AnnotationStyle style = AnnotationStyle::kDefault;
    for (int i = 0; i < count; ++i) {
        const double x = 520 + (i % 10) * 230, y = 220 + (i / 10) * 320;
        switch (i % 5) {
        case 0: list.emplace_back(Uuid::random(), AnnotationShape::Arrow{{x, y}, {x + 140, y + 90}}, style); break;
        case 1: list.emplace_back(Uuid::random(), AnnotationShape::Rectangle{Rect(x, y, 180, 70)}, style); break;
        case 2: list.emplace_back(Uuid::random(), AnnotationShape::Ellipse{Rect(x, y, 160, 90)}, style); break;
        case 3: list.emplace_back(Uuid::random(), AnnotationShape::Counter{{x, y}, i + 1}, style); break;
        default:
            list.emplace_back(Uuid::random(),
                              AnnotationShape::Text{Rect(x, y + 120, 240, 40), Text("Note " + std::to_string(i))},
                              style);
            break;
        }
    }
    return AnnotationDocument(size, std::nullopt, std::move(list));
}

std::vector<Capture>& captures() {
    static std::vector<Capture> all;
    return all;
}
QString& pngPath() {
    static QString path;
    return path;
}

const std::vector<std::string>& languages() {
    static const std::vector<std::string> list =
        TextRecognizer::recognitionLanguages(RecognitionLanguages::userPreferred());
    return list;
}

QImage rendered(const Capture& capture) {
    auto image = AnnotationRenderer::render(capture.image, capture.document);
    if (!image) std::abort();
    return *image;
}

/// Runs the event loop until `done` holds, sleeping while nothing happens.
void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QCoro::Task<void> storeLayout(QCoro::Task<Expected<TextLayout, TextRecognitionError>> task,
                              std::optional<Expected<TextLayout, TextRecognitionError>>* out) {
    out->emplace(co_await task);
}

/// Reads on the recognition pool and waits in the event loop; the line count.
std::size_t readOnPool(const Capture& capture) {
    std::optional<Expected<TextLayout, TextRecognitionError>> result;
    auto task = storeLayout(TextRecognizer::readLayoutFlattened(capture.image, capture.document), &result);
    spinUntil([&] { return result.has_value(); });
    if (!*result) std::abort();
    return (*result)->lines.size();
}

void analysisCold(benchmark::State& state, const Capture* capture) {
    std::size_t lines = 0;
    for (auto _ : state) {
        // A new thread has no recogniser yet: this includes loading it.
        std::thread([&] {
            auto layout = TextRecognizer::readLayout(rendered(*capture), languages());
            if (!layout) std::abort();
            lines = layout->lines.size();
        }).join();
    }
    state.counters["lines"] = double(lines);
}

void analysisWarm(benchmark::State& state, const Capture* capture) {
    // Both pool threads loaded: two reads at once, outside the timing.
    std::optional<Expected<TextLayout, TextRecognitionError>> a, b;
    auto first = storeLayout(TextRecognizer::readLayoutFlattened(capture->image, capture->document), &a);
    auto second = storeLayout(TextRecognizer::readLayoutFlattened(capture->image, capture->document), &b);
    spinUntil([&] { return a.has_value() && b.has_value(); });
    std::size_t lines = 0;
    for (auto _ : state) lines = readOnPool(*capture);
    state.counters["lines"] = double(lines);
}

void boxesVersusPlain(benchmark::State& state, const Capture* capture) {
    const QImage image = rendered(*capture);
    (void)TextRecognizer::recognize(image, std::nullopt, languages()); // this thread's recogniser loaded
    double plain = 0, boxes = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            if (!TextRecognizer::recognize(image, std::nullopt, languages())) std::abort();
            plain += double(timer.nsecsElapsed()) / 1e6;
            timer.restart();
            if (!TextRecognizer::readLayout(image, languages())) std::abort();
            boxes += double(timer.nsecsElapsed()) / 1e6;
        }
    }
    state.counters["plain-ms"] = plain / 3;
    state.counters["boxes-ms"] = boxes / 3;
    state.counters["overhead%"] = (boxes / plain - 1) * 100;
}

/// The canvas as the layer reads it: the recognise-text tool over one capture.
struct Host final : app::LiveTextHost {
    QImage shown;
    std::optional<AnnotationDocument> document_;
    app::EditorTool tool() const override { return app::EditorTool::recognizeText; }
    const QImage& image() const override { return shown; }
    const std::optional<AnnotationDocument>& document() const override { return document_; }
};

void scheduleToApplied(benchmark::State& state, const Capture* capture) {
    TimerSleeper sleeper;
    auto analyzer = std::make_shared<app::CoreLiveTextAnalyzer>();
    Host host;
    host.document_ = capture->document;
    (void)readOnPool(*capture); // the pool's recognisers loaded
    (void)readOnPool(*capture);
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host.shown = capture->image.copy(); // another image object: never analysed
        app::LiveTextOverlay layer(host, analyzer, sleeper);
        bench::StallMeter meter;
        state.ResumeTiming();
        layer.schedule(true);
        spinUntil([&] { return layer.hasCurrentAnalysis(); });
        state.PauseTiming();
        stall = std::max(stall, meter.longestMs());
        state.ResumeTiming();
    }
    state.counters["stall-ms"] = stall;
}

void idleLoop(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        bool done = false;
        QTimer::singleShot(2000, [&] { done = true; });
        spinUntil([&] { return done; });
        stall = meter.longestMs();
    }
    state.counters["stall-ms"] = stall;
}

void commandLine(benchmark::State& state) {
    const QString out = pngPath() + ".out";
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + pngPath().toStdString() + "' '" + out.toStdString() +
                                "' -l eng --psm 3 tsv >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the tesseract command-line tool is not installed");
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("OMP_THREAD_LIMIT", "1", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    const bench::Screenshot shot = bench::makeScreenshot(2, false);
    pngPath() = folder.filePath(shot.name + ".png");
    shot.image.save(pngPath());
    const Size size{double(shot.image.width()), double(shot.image.height())};
    captures().push_back({"empty", shot.image, AnnotationDocument(size)});
    captures().push_back({"50-annotations", shot.image, annotated(size, 50)});

    const auto once = [](benchmark::internal::Benchmark* b, int repetitions) {
        b->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(repetitions > 1)
            ->Unit(benchmark::kMillisecond);
        b->UseRealTime();
    };
    for (const Capture& c : captures())
        once(benchmark::RegisterBenchmark(("analysis/cold/" + c.name).c_str(), analysisCold, &c), 1);
    for (const Capture& c : captures())
        once(benchmark::RegisterBenchmark(("analysis/warm/" + c.name).c_str(), analysisWarm, &c), 5);
    once(benchmark::RegisterBenchmark("boxes-vs-plain/empty", boxesVersusPlain, &captures()[0]), 1);
    for (const Capture& c : captures())
        once(benchmark::RegisterBenchmark(("schedule-to-applied/" + c.name).c_str(), scheduleToApplied, &c), 3);
    once(benchmark::RegisterBenchmark("idle-loop", idleLoop), 1);
    once(benchmark::RegisterBenchmark("cli/psm3-tsv", commandLine), 3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
