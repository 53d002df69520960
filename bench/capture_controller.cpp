// Capture to callback: through the real capture controller, pipeline and
// intake on a temporary folder, the way the application runs them (onboarded,
// watching, each capture copied into a destination folder and recorded in a
// history file, the watch checkpoint kept in a defaults file). 100 PNG
// screenshots of about 300 KB, each written under a dot name and renamed in,
// 50 ms apart; measured from each rename to the controller's onCapture on the
// main thread: p50/p95/max, files missed and files reported twice (both must
// be 0), copies, records, CPU seconds of everything but the generator, and
// the steps summed over the captures (validating_s, lookup_s, record_s, and
// checkpoint_s: the checkpoint's writes on the main thread).
//
// The peer, in the same run: the pipeline burst on the same files, from each
// rename to the pipeline's captured event, so the controller's own cost (its
// serial chain, the checkpoint written at each live capture, the hop to the
// main thread) is the difference. The floor of both is the watcher's 0.2 s
// plus one 0.35 s settle.
//
//   ./build/bench/bench_capture_controller
#include "PipelineBurst.h"
#include "QtBenchmarkMain.h"

#include "Platform/JsonFileDefaultsDomain.h"
#include "support/AsyncTest.h"
#include "support/RealCaptureController.h"

#include <benchmark/benchmark.h>

using namespace tavrelo;
using namespace tavrelo::bench;

namespace {

constexpr std::chrono::milliseconds spacing{50};

/// The checkpoint's domain, timing each write (the controller writes the
/// checkpoint on the main thread, first thing at each live capture).
class TimedDefaults final : public DefaultsDomain {
public:
    explicit TimedDefaults(DefaultsDomain& inner) : inner_(inner) {}
    std::optional<DefaultsValue> value(std::string_view key) const override { return inner_.value(key); }
    Dictionary allValues() const override { return inner_.allValues(); }
    bool synchronize() override { return inner_.synchronize(); }
    std::optional<DefaultsWriteError> lastWriteError() const override { return inner_.lastWriteError(); }

    std::atomic<long long> writingNs{0};

protected:
    Expected<void, DefaultsWriteError> change(Changes changes) override {
        const auto begin = SteadyClock::now();
        auto written = inner_.setValues(std::move(changes));
        addSince(writingNs, begin);
        return written;
    }

private:
    DefaultsDomain& inner_;
};
/// After the last expected event: one watcher latency and one settle more, so
/// a file reported twice is seen.
constexpr std::chrono::milliseconds linger{600};

void BM_CaptureToCallback(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BurstFolders folders(0);
        auto steps = std::make_shared<Steps>();
        auto history = CoreServices().makeHistory(folders.historyFile());
        auto timedHistory = std::make_shared<TimedHistory>(history, steps);
        JsonFileDefaultsDomain file(folders.root + "/app.tavrelo.Tavrelo.json", CoreServices::fileCalls());
        TimedDefaults defaults(file);
        test::RealCaptureController real(
            folders.root + "/home", timedHistory, defaults,
            [steps,
             watched = folders.watched](CaptureIntakeService::IsKnown isKnown) -> std::shared_ptr<CaptureIntake> {
                return std::make_shared<ServiceCaptureIntake>(timedFolderIntake(std::move(isKnown), steps, watched));
            });
        app::CaptureController& controller = real.controller;

        Burst burst;
        int warnings = 0;
        // The controller sets its warning before it calls back.
        controller.onCapture = [&](const PipelineEvent::Captured& captured) {
            std::lock_guard lock(burst.mutex);
            if (captured.isCatchUp) {
                ++burst.otherEvents;
                return;
            }
            burst.arrived(captured.record.original().path());
            if (controller.lastWarning()) ++warnings;
        };
        real.watch(folders.watched, [&](AppPreferences& p) {
            p.originalHandling = OriginalHandling::copyToDestination;
            p.destinationFolder = StoredFileReference(folders.destination);
        });
        controller.start();
        runUntil([&] { return controller.status() == app::WatcherStatus::watching(folders.watched); }, 10s);

        const double cpu = runBurst(folders.watched, count, burst, renamedIn(spacing), linger);
        const bool watching = controller.status() == app::WatcherStatus::watching(folders.watched);
        test::runUntilDone(controller.shutdown());
        const std::size_t records = recordsIn(history);
        timedHistory.reset();
        history.reset();
        runUntil([] { return false; }, 50ms);

        reportBurst(state, burst, count, cpu, folders, records, warnings, *steps);
        state.counters["watching"] = watching ? 1 : 0;
        state.counters["checkpoint_s"] = seconds(defaults.writingNs);
    }
}

/// The peer: the same files through the pipeline alone.
void BM_PipelineRenamedIn(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) measurePipelineBurst(state, count, 0, renamedIn(spacing), linger);
}

} // namespace

BENCHMARK(BM_CaptureToCallback)->ArgName("files")->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipelineRenamedIn)->ArgName("files")->Arg(100)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runBenchmarksWithQt(argc, argv);
}
