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
#include "PipelineBurst.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

using namespace tavrelo;
using namespace tavrelo::bench;

namespace {

void BM_PipelineBurstWithCopy(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int existing = static_cast<int>(state.range(1));
    for (auto _ : state) measurePipelineBurst(state, count, existing, generate, 0ms);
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
