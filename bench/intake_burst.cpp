// Intake latency under a burst of screenshots: a generator thread writes K PNG
// files of about 300 KB into the watched folder (every fourth in two chunks
// 100 ms apart) and notes when it closed each; the intake, with the
// application's values (latency 0.2 s, stability 0.35 s, at most 20 s), notes
// when each accepted event reached its consumer. Reported per run: latency
// p50/p95/max from close to event, files missed (must be 0), CPU seconds of
// everything but the generator, the snapshots taken of single files (one per
// poll, one more to confirm each accepted image: two per file at best), and the
// time one validation of such a file takes. The floor is one stability
// interval plus validation.
//
//   ./build/bench/bench_intake_burst
#include "ScreenshotBurst.h"
#include "QtBenchmarkMain.h"

#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/ImageFileValidator.h"
#include "Composition/CoreServices.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>

using namespace tavrelo;
using namespace tavrelo::bench;

namespace {

QCoro::Task<bool> nothingKnown(FileFingerprint) {
    co_return false;
}

/// The file system, counting the snapshots taken of single files: one per poll,
/// and one more to confirm a valid image.
class CountingSnapshots final : public SnapshotSource {
public:
    Expected<std::vector<FileSnapshot>, DirectoryScanError> scan(const std::string& folder) const override {
        return DirectoryScanner::scan(folder);
    }
    std::optional<FileSnapshot> snapshot(const std::string& path) const override {
        taken.fetch_add(1);
        return DirectoryScanner::snapshot(path);
    }
    mutable std::atomic<int> taken{0};
};

QCoro::Task<void> consume(std::shared_ptr<CaptureIntakeService> service, std::string folder, Burst* burst,
                          std::atomic<bool>* started, std::stop_token stop) {
    auto events = co_await service->start(folder, std::nullopt);
    if (!events) co_return;
    started->store(true);
    while (auto event = co_await events->next(stop)) {
        std::lock_guard lock(burst->mutex);
        if (event->kind == IntakeEvent::Kind::accepted)
            burst->arrived(event->capture.path);
        else
            ++burst->otherEvents;
    }
}

void BM_IntakeBurst(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int existing = static_cast<int>(state.range(1));
    for (auto _ : state) {
        char pattern[] = "/tmp/tavrelo-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        for (int i = 0; i < existing; ++i) writeAll(folder + "/old " + std::to_string(i) + ".png", "old", false);

        // The real validator, counted for the files of the burst (not for the
        // warm-up when watching begins).
        auto validations = std::make_shared<std::atomic<int>>(0);
        auto validationNs = std::make_shared<std::atomic<long long>>(0);
        auto snapshots = std::make_shared<CountingSnapshots>();
        CaptureIntakeService::Environment environment = CoreServices::intakeEnvironment();
        environment.snapshots = snapshots;
        environment.validate = [validations, validationNs, inFolder = folder + "/"](const std::string& path) {
            if (!path.starts_with(inFolder)) return ImageFileValidator::validate(path);
            const auto begin = SteadyClock::now();
            ImageValidation verdict = ImageFileValidator::validate(path);
            validationNs->fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - begin).count());
            validations->fetch_add(1);
            return verdict;
        };
        auto service = CoreServices().makeIntake(CaptureIntakeService::IsKnown(&nothingKnown), environment);
        Burst burst;
        std::atomic<bool> started{false};
        std::stop_source stopConsumer;
        consume(service, folder, &burst, &started, stopConsumer.get_token());
        runUntil([&] { return started.load(); }, 10s);

        const double cpu = runBurst(folder, count, burst);
        stopConsumer.request_stop();
        runUntil([] { return false; }, 50ms);
        service.reset();

        reportLatencies(state, burst, count);
        state.counters["cpu_s"] = cpu;
        state.counters["validations"] = validations->load();
        state.counters["snapshots"] = snapshots->taken.load();
        state.counters["validating_s"] = static_cast<double>(validationNs->load()) * 1e-9;
        std::filesystem::remove_all(folder);
    }
}

void BM_ValidateScreenshot(benchmark::State& state) {
    char pattern[] = "/tmp/tavrelo-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/shot.png";
    writeAll(path, screenshotPng(), false);
    state.counters["file_kB"] = static_cast<double>(screenshotPng().size()) / 1000.0;
    for (auto _ : state) benchmark::DoNotOptimize(ImageFileValidator::validate(path));
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ValidateScreenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeBurst)
    ->ArgNames({"files", "existing"})
    ->ArgsProduct({{1, 10, 50, 200}, {0, 5000}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarksWithQt(argc, argv);
}
