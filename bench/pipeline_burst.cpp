// The intake burst through the whole capture pipeline, with copy: a generator
// thread writes K PNG files of about 300 KB into the watched folder (every
// fourth in two chunks 100 ms apart); the real watcher, intake (latency 0.2 s,
// stability 0.35 s, at most 20 s, duplicate test against the history), router
// and history file run as in the application, each capture copied into a
// destination folder and recorded. Reported per run: latency p50/p95/max from
// the file's close to its captured event, files missed (must be 0), routing
// warnings (must be 0), verified copies in the destination, records in the
// history (at most its retention of 100), and CPU seconds of everything but
// the generator. The floor is one stability interval plus validation, copy
// and one history write per capture.
//
//   ./build/bench/bench_pipeline_burst
#include "ScreenshotBurst.h"
#include "QtBenchmarkMain.h"

#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/CapturePipeline.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Platform/FolderIntake.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>

using namespace tavrelo;
using namespace tavrelo::bench;

namespace {

struct Outcome {
    int warnings = 0;
};

QCoro::Task<void> consume(std::shared_ptr<CapturePipeline> pipeline, std::string folder, Burst* burst, Outcome* outcome,
                          std::atomic<bool>* started, std::stop_token stop) {
    auto events = co_await pipeline->start(folder, std::nullopt);
    if (!events) co_return;
    started->store(true);
    while (auto event = co_await events->next(stop)) {
        std::lock_guard lock(burst->mutex);
        if (const auto* captured = event->asCaptured()) {
            burst->accepted[captured->record.original().path()] = SteadyClock::now();
            if (captured->warning) ++outcome->warnings;
        } else {
            ++burst->otherEvents;
        }
    }
}

QCoro::Task<void> countRecords(std::shared_ptr<JSONHistoryRepository> history, std::optional<std::size_t>* count) {
    auto records = co_await history->allRecords();
    *count = records ? records->size() : 0;
}

void BM_PipelineBurstWithCopy(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int existing = static_cast<int>(state.range(1));
    for (auto _ : state) {
        char pattern[] = "/tmp/tavrelo-bench-XXXXXX";
        const std::string root = mkdtemp(pattern);
        const std::string folder = root + "/watched", destination = root + "/copies";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(destination);
        for (int i = 0; i < existing; ++i) writeAll(folder + "/old " + std::to_string(i) + ".png", "old", false);

        auto history = makeActor<JSONHistoryRepository>(root + "/history.json");
        auto intake = makeFolderIntake(CaptureIntakeService::IsKnown(knownFileCheck(history)));
        const CaptureRoutingSettings copy{OriginalHandling::copyToDestination, destination};
        auto settings = [copy]() -> QCoro::Task<CaptureRoutingSettings> {
            CaptureRoutingSettings answer = copy;
            co_return answer;
        };
        auto pipeline = makeActor<CapturePipeline>(std::make_shared<ServiceCaptureIntake>(intake), FileRoutingService(),
                                                   history, CapturePipeline::SettingsProvider(settings));

        Burst burst;
        Outcome outcome;
        std::atomic<bool> started{false};
        std::stop_source stopConsumer;
        consume(pipeline, folder, &burst, &outcome, &started, stopConsumer.get_token());
        runUntil([&] { return started.load(); }, 10s);

        const double cpu = runBurst(folder, count, burst);
        stopConsumer.request_stop();

        std::optional<std::size_t> records;
        countRecords(history, &records);
        runUntil([&] { return records.has_value(); }, 10s);
        pipeline.reset();
        intake.reset();
        history.reset();
        runUntil([] { return false; }, 50ms);

        int copies = 0;
        for (const auto& entry : std::filesystem::directory_iterator(destination))
            if (std::filesystem::file_size(entry.path()) == screenshotPng().size()) ++copies;

        reportLatencies(state, burst, count);
        state.counters["warnings"] = outcome.warnings;
        state.counters["copies"] = copies;
        state.counters["records"] = static_cast<double>(records.value_or(0));
        state.counters["cpu_s"] = cpu;
        std::filesystem::remove_all(root);
    }
}

} // namespace

BENCHMARK(BM_PipelineBurstWithCopy)
    ->ArgNames({"files", "existing"})
    ->ArgsProduct({{1, 10, 50, 200}, {0, 5000}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarksWithQt(argc, argv);
}
