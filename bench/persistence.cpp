// What saving costs: an upsert into a full history of 100 records (encode,
// atomic write, fsync) and saving the draft of a 200-annotation document,
// each taken apart into encoding, the write without fsync, and the whole.
//
// Run from a folder on the disk the application would use (the files are
// written in a temporary folder under the current one): on tmpfs fsync costs
// nothing and the figures say little.
#include "QtBenchmarkMain.h"

#include "Files/AtomicReplace.h"
#include "Persistence/DraftStore.h"
#include "Persistence/HistoryIndexFile.h"
#include "Persistence/JSONHistoryRepository.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include <stdlib.h>
#include <unistd.h>

using namespace tavrelo;

namespace {

// The folder is made once, by the static's initialiser on the first call; later calls return the
// same path, so all the benchmarks share one folder and main can remove it by calling this again.
std::string benchFolder() {
    static const std::string folder = [] {
        // A writable array, because mkdtemp replaces the X's in place; afterwards it holds the
        // real name, which is made absolute so that later paths don't depend on the current
        // folder.
        char pattern[] = "./tavrelo-bench-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        return std::filesystem::absolute(pattern).string();
    }();
    return folder;
}

template <class T> QCoro::Task<std::optional<T>> optionalOf(QCoro::Task<T> task) {
    co_return co_await task;
}

/// Runs a task to its end on this thread (which runs no actor). The result
/// travels as an optional because QCoro's waitFor needs a default value.
template <class T> T finish(QCoro::Task<T> task) {
    // The dereference is sound because optionalOf fills the optional from the finished task; an
    // empty one would only be waitFor's default.
    return *QCoro::waitFor(optionalOf(std::move(task)));
}

CaptureRecord watcherRecord(std::mt19937_64& rng, double capturedAt) {
    // Size and hash are drawn from rng in braces, so left to right: the same seed gives the same
    // fingerprints on each run. The record's id doesn't come from rng.
    const FileFingerprint fingerprint{static_cast<std::int64_t>(rng() % 5000000), Date(capturedAt), rng()};
    return CaptureRecord(Uuid::random(), Date(capturedAt),
                         StoredFileReference("/home/ada/Pictures/Screenshots/Screenshot 2025-01-01 at 10.00.00.png",
                                             std::string(180, '\x07')),
                         StoredFileReference("/home/ada/Shots/Screenshot 2025-01-01 at 10.00.00.png"), fingerprint,
                         std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
}

std::vector<CaptureRecord> hundredRecords() {
    std::mt19937_64 rng(7);
    std::vector<CaptureRecord> records;
    // Newest first, 61.25 s apart: i = 0 is at 700000000 and i = 99 at 699993936.25.
    for (int i = 0; i < 100; ++i) records.push_back(watcherRecord(rng, 700000000.0 - i * 61.25));
    return records;
}

AnnotationDocument documentWith200Annotations() {
    std::vector<Annotation> list;
    for (int i = 0; i < 200; ++i) {
        const double x = i * 3.5, y = i * 2.25;
        // The rectangle is what remains for i % 5 == 4, which falls to the default case, so each
        // of the five shapes appears 40 times.
        AnnotationShape shape = AnnotationShape::Rectangle{Rect(x, y, 120, 80)};
        switch (i % 5) {
        case 0: shape = AnnotationShape::Arrow{Point{x, y}, Point{x + 100, y + 40}}; break;
        case 1:
            shape = AnnotationShape::Text{Rect(x, y, 200, 30), tavrelo::Text("Look here: step " + std::to_string(i))};
            break;
        case 2: {
            std::vector<Point> points;
            // 40 points per stroke, in a sawtooth: x advances 1.7 a point, y climbs from 0 to 5.4
            // and drops back every seventh point. With 40 strokes the document holds 1600 points.
            for (int p = 0; p < 40; ++p) points.push_back(Point{x + p * 1.7, y + (p % 7) * 0.9});
            shape = AnnotationShape::Freehand{std::move(points)};
            break;
        }
        case 3: shape = AnnotationShape::Counter{Point{x, y}, i}; break;
        default: break;
        }
        list.emplace_back(Uuid::random(), std::move(shape), AnnotationStyle::kDefault);
    }
    return AnnotationDocument(Size{2880, 1800}, std::nullopt, std::move(list));
}

FileCalls withoutFsync() {
    FileCalls calls = FileCalls::system();
    // Only fsync is replaced, by a stub that reports success (0), so the caller goes on as if the
    // data had been flushed.
    calls.fsync = [](int) { return 0; };
    return calls;
}

void BM_HistoryUpsertInto100(benchmark::State& state) {
    const std::string file = benchFolder() + "/history.json";
    // Google Benchmark may call this function several times while it settles the iteration count,
    // and the folder outlives each call; without the removal a run would start from the previous
    // run's history.
    std::filesystem::remove(file);
    auto repo = makeActor<JSONHistoryRepository>(file, FileCalls::system());
    for (const auto& r : hundredRecords())
        if (!finish(repo->upsert(r))) state.SkipWithError("could not fill the history");
    // Another seed than the fill's 7, so that the new fingerprints don't repeat the ones already
    // stored.
    std::mt19937_64 rng(11);
    // Raised before each use, so the first timed record is at 700000002, later than the fill's
    // newest at 700000000.
    double newest = 700000001.0;
    for (auto _ : state) {
        // Each upsert adds the newest record and drops the oldest: 100 stay.
        if (!finish(repo->upsert(watcherRecord(rng, newest += 1)))) state.SkipWithError("upsert failed");
    }
}
BENCHMARK(BM_HistoryUpsertInto100)->Unit(benchmark::kMicrosecond);

void BM_HistoryEncode100(benchmark::State& state) {
    const auto records = hundredRecords();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto text = encodeJson(HistoryIndexFile::indexJson(records));
        bytes = text->size();
        // Keeps the compiler from dropping an encoding whose text is otherwise unused.
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HistoryEncode100)->Unit(benchmark::kMicrosecond);

void BM_AtomicReplace(benchmark::State& state, bool fsync, bool draft) {
    // Encoded once, ahead of the loop, so the timing covers the replacement alone.
    const std::string bytes = draft ? *encodeJson(AnnotationDraft{documentWith200Annotations(), std::nullopt}.toJson())
                                    : *encodeJson(HistoryIndexFile::indexJson(hundredRecords()));
    const std::string file = benchFolder() + (draft ? "/draft.json" : "/replace.json");
    const FileCalls calls = fsync ? FileCalls::system() : withoutFsync();
    for (auto _ : state)
        if (!atomicReplace(file, bytes, {}, calls)) state.SkipWithError("write failed");
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
// The last two arguments are fsync, then draft. Each pair writes the same kind of content, so the
// difference within a pair is the cost of fsync.
BENCHMARK_CAPTURE(BM_AtomicReplace, history_with_fsync, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AtomicReplace, history_without_fsync, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AtomicReplace, draft_with_fsync, true, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_AtomicReplace, draft_without_fsync, false, true)->Unit(benchmark::kMicrosecond);

void BM_DraftSave200(benchmark::State& state) {
    auto store = makeActor<DraftStore>(benchFolder() + "/Drafts");
    const AnnotationDraft draft{documentWith200Annotations(), std::nullopt};
    // One id for the whole loop, so each iteration saves the same draft again.
    const Uuid id = Uuid::random();
    for (auto _ : state)
        if (!store->saveImmediately(draft, id)) state.SkipWithError("save failed");
}
BENCHMARK(BM_DraftSave200)->Unit(benchmark::kMicrosecond);

void BM_DraftEncode200(benchmark::State& state) {
    const AnnotationDraft draft{documentWith200Annotations(), std::nullopt};
    for (auto _ : state) {
        // toJson is timed along with the encoding, whereas the document itself is built
        // beforehand.
        auto text = encodeJson(draft.toJson());
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_DraftEncode200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const int status = runBenchmarksWithQt(argc, argv);
    // Must follow the run, since the benchmarks write here; if a filter left out those that do,
    // this call makes the folder and removes it at once. The status is kept first, to be the exit
    // code.
    std::filesystem::remove_all(benchFolder());
    return status;
}
