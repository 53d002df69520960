// Flattening and exporting a large edit: an 8000 × 6000 image with 200
// annotations of every kind (40 freehand strokes of 500 points each) and a
// crop; render time, PNG and JPEG encoding through the exporter, and each
// phase's peak resident memory (the kernel's high-water mark, reset before
// each benchmark).
//
//   ./build/bench/bench_render_export --benchmark_min_time=1
#include "ImageProcessing/ImageExporter.h"
#include "Models/AnnotationDocument.h"
#include "Rendering/AnnotationRenderer.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

using namespace tavrelo;

namespace {

// The picture and the document's coordinate space share this size. At 4 bytes a pixel, one 8000 ×
// 6000 image takes 192 MB (about 183 MiB), the scale to read the memory peaks against.
constexpr int kWidth = 8000;
constexpr int kHeight = 6000;
// Spans x 200.5 to 7800.5 and y 150.25 to 5850.25: inside the image, but with an origin that falls
// between pixels.
const Rect kCrop(200.5, 150.25, 7600, 5700);

/// A screenshot-like picture: panels of flat colour, a gradient, lines of
/// "text" blocks, so that PNG has something realistic to compress.
const QImage& sourceImage() {
    // Painted once, on the first call, then kept until exit, so it counts towards every later
    // memory peak.
    static const QImage image = [] {
        QImage out(kWidth, kHeight, QImage::Format_RGB32);
        QPainter p(&out);
        QLinearGradient gradient(0, 0, kWidth, kHeight);
        gradient.setColorAt(0, QColor(240, 242, 245));
        gradient.setColorAt(1, QColor(200, 210, 230));
        p.fillRect(out.rect(), gradient);
        p.fillRect(0, 0, 1400, kHeight, QColor(40, 44, 52));
        std::mt19937 random(7);
        for (int y = 200; y < kHeight - 100; y += 60) {
            int x = 1600;
            // Blocks are 40 to 259 wide and start before x = 7600, so the last one in a row ends
            // before the right edge at 8000.
            while (x < kWidth - 400) {
                const int w = 40 + static_cast<int>(random() % 220);
                p.fillRect(x, y, w, 28, QColor(30 + random() % 60, 30 + random() % 60, 30 + random() % 60));
                x += w + 24;
            }
        }
        return out;
    }();
    return image;
}

AnnotationDocument largeDocument() {
    // The fixed seed keeps the workload repeatable from one run to the next.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), step(-12, 12);
    // Line widths come out as 2 to 11 and font sizes as 14 to 53; about one annotation in four is
    // translucent, which makes the renderer blend.
    auto style = [&](bool fill) {
        AnnotationStyle s = AnnotationStyle::kDefault;
        s.lineWidth = 2 + random() % 10;
        s.fontSize = 14 + random() % 40;
        s.opacity = (random() % 4 == 0) ? 0.6 : 1;
        if (fill) s.fillColor = RGBAColor{0.2, 0.6, 0.9, 0.4};
        return s;
    };
    std::vector<Annotation> list;
    for (int i = 0; i < 40; ++i) {
        // A random walk: the start point plus 499 steps of at most 12 per axis. Nothing clamps it,
        // so strokes may leave the image.
        std::vector<Point> points{{x(random), y(random)}};
        for (int k = 1; k < 500; ++k)
            points.push_back({points.back().x + step(random), points.back().y + step(random)});
        list.emplace_back(Uuid::random(), AnnotationShape::Freehand{std::move(points)}, style(false));
    }
    // Adds 160 annotations to the 40 strokes. With i running from 0 to 159, the first six kinds
    // appear 23 times each and redactions 22 times.
    for (int i = 0; list.size() < 200; ++i) {
        const Point a{x(random), y(random)};
        const Point b{a.x + 50 + step(random) * 30, a.y + 50 + step(random) * 30};
        const Rect r(a.x, a.y, 100 + random() % 600, 60 + random() % 400);
        switch (i % 7) {
        case 0: list.emplace_back(Uuid::random(), AnnotationShape::Arrow{a, b}, style(false)); break;
        case 1: list.emplace_back(Uuid::random(), AnnotationShape::Line{a, b}, style(false)); break;
        case 2: list.emplace_back(Uuid::random(), AnnotationShape::Rectangle{r}, style(true)); break;
        case 3: list.emplace_back(Uuid::random(), AnnotationShape::Ellipse{r}, style(true)); break;
        case 4:
            list.emplace_back(Uuid::random(), AnnotationShape::Text{r, Text("Check this value\nand this one too")},
                              style(true));
            break;
        case 5: list.emplace_back(Uuid::random(), AnnotationShape::Counter{a, i}, style(false)); break;
        case 6: list.emplace_back(Uuid::random(), AnnotationShape::Redaction{r}, style(false)); break;
        }
    }
    return AnnotationDocument(Size{kWidth, kHeight}, kCrop, std::move(list));
}

/// The resident-memory high-water mark in MiB (VmHWM).
double peakResidentMiB() {
    // The kernel gives the value in kB: "VmHWM: 512000 kB" is cut after its 6-character label,
    // stod stops at the unit, and the result is 500 MiB.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    // Reached when the file can't be read or has no such line; the counter then shows 0.
    return 0;
}

/// Starts a new high-water mark at the current resident size.
void resetPeak() {
    // Writing 5 resets the peak. The temporary stream closes at the end of the statement, so the
    // write is flushed before measuring starts.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void reportPeak(benchmark::State& state) {
    state.counters["peak_MiB"] = peakResidentMiB();
}

void BM_RenderImageOnly(benchmark::State& state) {
    // Without annotations, this gives the baseline to subtract from the 200-annotation run.
    const AnnotationDocument cropOnly(Size{kWidth, kHeight}, kCrop);
    (void)sourceImage();
    resetPeak();
    for (auto _ : state) benchmark::DoNotOptimize(AnnotationRenderer::render(sourceImage(), cropOnly));
    reportPeak(state);
}

void BM_Render200Annotations(benchmark::State& state) {
    // Built before the peak is reset and outside the timed loop, so only rendering is timed.
    const AnnotationDocument document = largeDocument();
    (void)sourceImage();
    resetPeak();
    for (auto _ : state) benchmark::DoNotOptimize(AnnotationRenderer::render(sourceImage(), document));
    reportPeak(state);
}

const QImage& renderedImage() {
    // A failed render is stored as a null image and not tried again.
    static const QImage image = AnnotationRenderer::render(sourceImage(), largeDocument()).valueOr(QImage());
    return image;
}

void BM_Encode(benchmark::State& state, ImageFormat format) {
    (void)renderedImage();
    // Rendering is already done here, so its transient memory stays out of the peak, while the
    // source and rendered images, both still held, count in it.
    resetPeak();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto encoded = ImageExporter::encode(renderedImage(), format, 0.9);
        if (!encoded) state.SkipWithError("encoding failed");
        bytes = encoded ? encoded->size() : 0;
    }
    reportPeak(state);
    // Decimal megabytes, unlike the MiB of the peak.
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

// Registration order matters: the render benchmarks run before the encoders create the lasting
// rendered image, which would otherwise raise their peaks.
BENCHMARK(BM_RenderImageOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Render200Annotations)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Encode, png, ImageFormat::png)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Encode, jpeg, ImageFormat::jpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. This must precede the
    // application object, which loads the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // fonts need it
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
