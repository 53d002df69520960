// From selecting a tab to its image being loaded, for a 5120 × 2880
// screenshot-like PNG: the whole way (resolve and decode on the pool, draft
// read on the store, apply on the main thread), its parts alone, and the
// longest stall of the main thread meanwhile (how late a 1 ms repeating timer
// fires). The peer is `vips avg FILE` in the same run: decoding alone, by the
// library's own tool. Goals: select-to-loaded at most 1.5 × the peer, no stall
// over 16 ms.
//
//   ./build/bench/bench_editor_tab_load
#include "EditorBench.h"
#include "StallMeter.h"

#include "Async/Sleeper.h"
#include "Composition/CoreServices.h"
#include "Persistence/DraftStore.h"
#include "Persistence/FileReferences.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "Rendering/ImageLoader.h"

#include <QPainter>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>

using namespace tavrelo;

namespace {

struct Files {
    bench::ScratchFolder folder;
    std::string large = folder.file("large.png");
    std::string small = folder.file("small.png");

    Files() {
        // Flat panels, lines and text, as screenshots are.
        QImage image(5120, 2880, QImage::Format_RGB32);
        image.fill(QColor(236, 236, 236));
        QPainter p(&image);
        for (int i = 0; i < 40; ++i) {
            p.fillRect(40 + (i % 8) * 630, 60 + (i / 8) * 560, 600, 520, QColor::fromHsv(i * 9 % 360, 30, 250));
            p.setPen(Qt::black);
            for (int line = 0; line < 20; ++line)
                p.drawText(60 + (i % 8) * 630, 90 + (i / 8) * 560 + line * 24,
                           QStringLiteral("Line %1 of a window with some text in it").arg(line));
        }
        p.end();
        image.save(QString::fromStdString(large), "PNG");
        QImage tiny(64, 64, QImage::Format_RGB32);
        tiny.fill(Qt::white);
        tiny.save(QString::fromStdString(small), "PNG");
    }
};

Files& files() {
    static Files f;
    return f;
}

using bench::StallMeter;

void BM_SelectToLoaded(benchmark::State& state) {
    TimerSleeper sleeper;
    bench::RealEditorPieces pieces;
    auto bookmarks = CoreServices().bookmarks();
    PreferencesModel preferences(
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>()));
    const CaptureRecord small = bench::captureOf(files().small, 200), large = bench::captureOf(files().large, 100);
    auto history = std::make_shared<bench::MemoryHistory>(std::vector<CaptureRecord>{small, large});
    auto drafts = makeActor<DraftStore>(files().folder.file("Drafts"));
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto services = pieces.services(sleeper, bookmarks);
        services.images.thumbnail = [](const StoredFileReference&, int) -> std::optional<QImage> {
            return std::nullopt;
        };
        auto model = std::make_unique<app::EditorModel>(history, drafts, preferences, std::move(services));
        model->windowDidShow();
        (void)model->reloadTabs();
        bench::spinUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; });
        StallMeter meter;
        state.ResumeTiming();
        model->select(large.id());
        bench::spinUntil([&] { return model->currentLoadState() == app::ImageLoadState::loaded; });
        state.PauseTiming();
        stall = std::max(stall, meter.longestMs());
        model.reset();
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_SelectToLoaded)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// The same meter over an idle event loop for as long: what the machine's
/// own scheduling adds to the stall figure above.
void BM_IdleStall(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        StallMeter meter;
        QElapsedTimer elapsed;
        elapsed.start();
        bench::spinUntil([&] { return elapsed.elapsed() >= 1000; });
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_IdleStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

/// The decode alone on a pool thread, the main thread only waiting: the
/// stall this leaves is the decode's (memory), not the model's.
void BM_DecodeInPoolStall(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        StallMeter meter;
        std::atomic<bool> done{false};
        QThreadPool::globalInstance()->start([&done] {
            auto image = ImageLoader::loadImage(files().large);
            benchmark::DoNotOptimize(image);
            done = true;
        });
        bench::spinUntil([&] { return done.load(); });
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_DecodeInPoolStall)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ResolveAndDecode(benchmark::State& state) {
    const auto bookmarks = CoreServices().bookmarks();
    const StoredFileReference reference(files().large);
    for (auto _ : state) {
        const auto found = FileReferences::resolve(reference, *bookmarks);
        auto image = ImageLoader::loadImage(found->url);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ResolveAndDecode)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_DraftRead(benchmark::State& state) {
    auto drafts = makeActor<DraftStore>(files().folder.file("Drafts"));
    const Uuid id = Uuid::random();
    for (auto _ : state) {
        bool done = false;
        [](std::shared_ptr<DraftStore> d, Uuid id, bool& done) -> QCoro::Task<void> {
            auto draft = co_await d->load(id);
            benchmark::DoNotOptimize(draft);
            done = true;
        }(drafts, id, done);
        bench::spinUntil([&] { return done; });
    }
}
BENCHMARK(BM_DraftRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PeerVipsAvg(benchmark::State& state) {
    for (auto _ : state) {
        QProcess vips;
        vips.start("vips", {"avg", QString::fromStdString(files().large)});
        vips.waitForFinished(-1);
        if (vips.exitCode() != 0) state.SkipWithError("vips avg failed");
    }
}
BENCHMARK(BM_PeerVipsAvg)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runEditorBenchmarks(argc, argv);
}
