#pragma once
// A burst through the whole capture pipeline with copy, as the application
// runs it: the real watcher, intake (latency 0.2 s, stability 0.35 s, at most
// 20 s, duplicate test against the history), router and history file, each
// capture copied into a destination folder and recorded. What the pipeline
// benchmarks share: the folders, the history timed call by call, the steps
// summed over a burst's captures, the count of what landed, and the whole
// measurement of one burst.

#include "ScreenshotBurst.h"

#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/CapturePipeline.h"
#include "CaptureMonitor/ImageFileValidator.h"
#include "Composition/CoreServices.h"
#include "Persistence/JSONHistoryRepository.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <unistd.h>

namespace tavrelo::bench {

/// Wall time spent in each step, summed over a burst's captures.
struct Steps {
    std::atomic<long long> validatingNs{0}, lookupNs{0}, copyFsyncNs{0}, recordNs{0};
};

inline void addSince(std::atomic<long long>& total, SteadyClock::time_point begin) {
    total.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - begin).count());
}

inline double seconds(const std::atomic<long long>& total) {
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

/// A temporary folder with the watched folder (holding `existing` old files),
/// the destination of the copies and the history file; removed at the end.
struct BurstFolders {
    explicit BurstFolders(int existing) {
        char pattern[] = "/tmp/tavrelo-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        watched = root + "/watched";
        destination = root + "/copies";
        std::filesystem::create_directories(watched);
        std::filesystem::create_directories(destination);
        for (int i = 0; i < existing; ++i) writeAll(watched + "/old " + std::to_string(i) + ".png", "old", false);
    }
    ~BurstFolders() { std::filesystem::remove_all(root); }
    BurstFolders(const BurstFolders&) = delete;
    BurstFolders& operator=(const BurstFolders&) = delete;

    std::string historyFile() const { return root + "/history.json"; }

    std::string root, watched, destination;
};

/// The real intake on a folder, the validations of files in `watched` timed
/// (not the warm-up when watching begins, which validates a file of its own).
inline std::shared_ptr<CaptureIntakeService>
timedFolderIntake(CaptureIntakeService::IsKnown isKnown, std::shared_ptr<Steps> steps, const std::string& watched) {
    CaptureIntakeService::Environment environment = CoreServices::intakeEnvironment();
    environment.validate = [steps, inFolder = watched + "/"](const std::string& path) {
        if (!path.starts_with(inFolder)) return ImageFileValidator::validate(path);
        const auto begin = SteadyClock::now();
        ImageValidation verdict = ImageFileValidator::validate(path);
        addSince(steps->validatingNs, begin);
        return verdict;
    };
    return CoreServices().makeIntake(std::move(isKnown), environment);
}

inline QCoro::Task<void> countRecords(std::shared_ptr<JSONHistoryRepository> history,
                                      std::optional<std::size_t>* count) {
    auto records = co_await history->allRecords();
    *count = records ? records->size() : 0;
}

/// The records in the history, asked on this thread's event loop.
inline std::size_t recordsIn(const std::shared_ptr<JSONHistoryRepository>& history) {
    std::optional<std::size_t> records;
    countRecords(history, &records);
    runUntil([&] { return records.has_value(); }, 10s);
    return records.value_or(0);
}

/// A burst's figures: the latencies, what it left behind (verified copies in
/// the destination, records in the history, at most its retention of 100;
/// routing warnings), its CPU seconds, and the steps summed over its captures.
inline void reportBurst(benchmark::State& state, const Burst& burst, int count, double cpu,
                        const BurstFolders& folders, std::size_t records, int warnings, const Steps& steps) {
    reportLatencies(state, burst, count);
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folders.destination))
        if (std::filesystem::file_size(entry.path()) == screenshotPng().size()) ++copies;
    state.counters["warnings"] = warnings;
    state.counters["copies"] = copies;
    state.counters["records"] = static_cast<double>(records);
    state.counters["cpu_s"] = cpu;
    state.counters["validating_s"] = seconds(steps.validatingNs);
    state.counters["lookup_s"] = seconds(steps.lookupNs);
    state.counters["record_s"] = seconds(steps.recordNs);
}

inline QCoro::Task<void> consumePipeline(std::shared_ptr<CapturePipeline> pipeline, std::string folder, Burst* burst,
                                         int* warnings, std::atomic<bool>* started, std::stop_token stop) {
    auto events = co_await pipeline->start(folder, std::nullopt);
    if (!events) co_return;
    started->store(true);
    while (auto event = co_await events->next(stop)) {
        std::lock_guard lock(burst->mutex);
        if (const auto* captured = event->asCaptured()) {
            burst->arrived(captured->record.original().path());
            if (captured->warning) ++*warnings;
        } else {
            ++burst->otherEvents;
        }
    }
}

/// One burst of `count` files from `generator` through the pipeline with
/// copy, on a watched folder holding `existing` old files: latency from each
/// file's completion to its captured event on the consumer, what landed, and
/// the steps, copy_fsync_s (flushing each copy to disk) among them.
inline void measurePipelineBurst(benchmark::State& state, int count, int existing, const Generator& generator,
                                 std::chrono::milliseconds linger) {
    BurstFolders folders(existing);
    auto steps = std::make_shared<Steps>();
    const CoreServices services;
    auto history = services.makeHistory(folders.historyFile());
    auto timedHistory = std::make_shared<TimedHistory>(history, steps);
    FileCalls copyCalls = FileCalls::system();
    copyCalls.fsync = [steps](int fd) {
        const auto begin = SteadyClock::now();
        const int result = ::fsync(fd);
        addSince(steps->copyFsyncNs, begin);
        return result;
    };
    auto intake =
        timedFolderIntake(CaptureIntakeService::IsKnown(knownFileCheck(timedHistory)), steps, folders.watched);
    const CaptureRoutingSettings copy{OriginalHandling::copyToDestination, folders.destination};
    auto settings = [copy]() -> QCoro::Task<CaptureRoutingSettings> {
        CaptureRoutingSettings answer = copy;
        co_return answer;
    };
    auto pipeline = services.makePipeline(std::make_shared<ServiceCaptureIntake>(intake), timedHistory,
                                          CapturePipeline::SettingsProvider(settings), FileRoutingService(copyCalls));

    Burst burst;
    int warnings = 0;
    std::atomic<bool> started{false};
    std::stop_source stopConsumer;
    consumePipeline(pipeline, folders.watched, &burst, &warnings, &started, stopConsumer.get_token());
    runUntil([&] { return started.load(); }, 10s);

    const double cpu = runBurst(folders.watched, count, burst, generator, linger);
    stopConsumer.request_stop();

    const std::size_t records = recordsIn(history);
    pipeline.reset();
    intake.reset();
    timedHistory.reset();
    history.reset();
    runUntil([] { return false; }, 50ms);

    reportBurst(state, burst, count, cpu, folders, records, warnings, *steps);
    state.counters["copy_fsync_s"] = seconds(steps->copyFsyncNs);
}

} // namespace tavrelo::bench
