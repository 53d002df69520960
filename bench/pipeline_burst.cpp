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
// and one history write per capture. Where the time goes, summed over the
// burst's files: validating_s (decoding, on the intake's validation threads,
// side by side), lookup_s (the duplicate test, from request to answer),
// copy_fsync_s (flushing each copy to disk) and record_s (each history write,
// from request to answer: encoding, writing, flushing the file and its
// folder); copying and recording run one capture after another.
//
//   ./build/bench/bench_pipeline_burst
#include "ScreenshotBurst.h"
#include "QtBenchmarkMain.h"

#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/CapturePipeline.h"
#include "CaptureMonitor/ImageFileValidator.h"
#include "Persistence/JSONHistoryRepository.h"
#include "Composition/CoreServices.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <unistd.h>

using namespace tavrelo;
using namespace tavrelo::bench;

namespace {

struct Outcome {
    int warnings = 0;
};

/// Wall time spent in each step, summed over a burst's captures.
struct Steps {
    std::atomic<long long> validatingNs{0}, lookupNs{0}, copyFsyncNs{0}, recordNs{0};
};

void addSince(std::atomic<long long>& total, SteadyClock::time_point begin) {
    total.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - begin).count());
}

double seconds(const std::atomic<long long>& total) {
    return static_cast<double>(total.load()) * 1e-9;
}

/// The history file as the pipeline and the duplicate test use it, timing the
/// two calls a capture makes.
class TimedHistory final : public HistoryRepository {
public:
    TimedHistory(std::shared_ptr<JSONHistoryRepository> history, std::shared_ptr<Steps> steps)
        : history_(std::move(history)), steps_(std::move(steps)) {}

    Result<std::vector<CaptureRecord>> allRecords() override { return history_->allRecords(); }
    Result<std::vector<CaptureRecord>> recentRecords(int limit) override { return history_->recentRecords(limit); }
    Result<void> removeRecord(Uuid id) override { return history_->removeRecord(id); }

    Result<void> upsert(CaptureRecord record) override {
        const auto begin = SteadyClock::now();
        auto saved = co_await history_->upsert(std::move(record));
        addSince(steps_->recordNs, begin);
        co_return saved;
    }
    Result<bool> containsRecord(FileFingerprint fingerprint) override {
        const auto begin = SteadyClock::now();
        auto known = co_await history_->containsRecord(fingerprint);
        addSince(steps_->lookupNs, begin);
        co_return known;
    }

private:
    std::shared_ptr<JSONHistoryRepository> history_;
    std::shared_ptr<Steps> steps_;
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

        auto steps = std::make_shared<Steps>();
        auto history = makeActor<JSONHistoryRepository>(root + "/history.json");
        auto timedHistory = std::make_shared<TimedHistory>(history, steps);
        CaptureIntakeService::Environment environment;
        environment.validate = [steps](const std::string& path) {
            const auto begin = SteadyClock::now();
            ImageValidation verdict = ImageFileValidator::validate(path);
            addSince(steps->validatingNs, begin);
            return verdict;
        };
        FileCalls copyCalls = FileCalls::system();
        copyCalls.fsync = [steps](int fd) {
            const auto begin = SteadyClock::now();
            const int result = ::fsync(fd);
            addSince(steps->copyFsyncNs, begin);
            return result;
        };
        const CoreServices services;
        auto intake = services.makeIntake(CaptureIntakeService::IsKnown(knownFileCheck(timedHistory)), environment);
        const CaptureRoutingSettings copy{OriginalHandling::copyToDestination, destination};
        auto settings = [copy]() -> QCoro::Task<CaptureRoutingSettings> {
            CaptureRoutingSettings answer = copy;
            co_return answer;
        };
        auto pipeline =
            services.makePipeline(std::make_shared<ServiceCaptureIntake>(intake), timedHistory,
                                  CapturePipeline::SettingsProvider(settings), FileRoutingService(copyCalls));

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
        timedHistory.reset();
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
        state.counters["validating_s"] = seconds(steps->validatingNs);
        state.counters["lookup_s"] = seconds(steps->lookupNs);
        state.counters["copy_fsync_s"] = seconds(steps->copyFsyncNs);
        state.counters["record_s"] = seconds(steps->recordNs);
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
