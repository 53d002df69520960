#pragma once
// What the editor benchmarks share: a history held in memory, a private
// folder for drafts, and driving the main thread's event loop.

#include "Editor/EditorModel.h"

#include "Async/Sleeper.h"
#include "Persistence/DraftStore.h"
#include "Persistence/HistoryRepository.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace tavrelo::bench {

class MemoryHistory final : public HistoryRepository {
public:
    explicit MemoryHistory(std::vector<CaptureRecord> records) : records_(std::move(records)) {}
    Result<std::vector<CaptureRecord>> allRecords() override { co_return records_; }
    Result<std::vector<CaptureRecord>> recentRecords(int limit) override {
        std::vector<CaptureRecord> recent(records_.begin(),
                                          records_.begin() + std::min<std::size_t>(limit, records_.size()));
        co_return recent;
    }
    Result<void> upsert(CaptureRecord) override { co_return Expected<void, PersistenceError>(); }
    Result<void> removeRecord(Uuid) override { co_return Expected<void, PersistenceError>(); }
    Result<bool> containsRecord(FileFingerprint) override { co_return false; }

private:
    std::vector<CaptureRecord> records_;
};

inline CaptureRecord captureOf(const std::string& path, double capturedAt) {
    return CaptureRecord(Uuid::random(), Date(capturedAt), StoredFileReference(path), std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
}

/// A busy capture's document: 200 annotations (20 freehand strokes of 300
/// points, 20 texts, the rest mixed shapes and redactions).
inline AnnotationDocument busyDocument(Size size) {
    std::vector<Annotation> list;
    const AnnotationStyle style = AnnotationStyle::kDefault;
    for (int s = 0; s < 20; ++s) {
        std::vector<Point> points;
        for (int i = 0; i < 300; ++i) points.push_back({10.0 + i * 3, 50.0 + s * 40 + 15 * std::sin(i * 0.1)});
        list.emplace_back(Uuid::random(), AnnotationShape::Freehand{std::move(points)}, style);
    }
    for (int t = 0; t < 20; ++t)
        list.emplace_back(
            Uuid::random(),
            AnnotationShape::Text{Rect(100, 30.0 * t, 180, 30), Text("Label number " + std::to_string(t))}, style);
    for (int i = 0; list.size() < 200; ++i) {
        const Rect r(20.0 + 7 * i, 15.0 + 5 * i, 60, 40);
        switch (i % 5) {
        case 0:
            list.emplace_back(Uuid::random(), AnnotationShape::Arrow{r.origin(), {r.maxX(), r.maxY()}}, style);
            break;
        case 1: list.emplace_back(Uuid::random(), AnnotationShape::Rectangle{r}, style); break;
        case 2: list.emplace_back(Uuid::random(), AnnotationShape::Ellipse{r}, style); break;
        case 3: list.emplace_back(Uuid::random(), AnnotationShape::Counter{r.origin(), i}, style); break;
        default: list.emplace_back(Uuid::random(), AnnotationShape::Redaction{r}, style); break;
        }
    }
    return AnnotationDocument(size, std::nullopt, std::move(list));
}

/// A fresh folder of its own, removed at the end of the run.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = std::filesystem::temp_directory_path() / "tavrelo-bench-XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// What an editor model over one capture needs: a scratch folder, real
/// time, the capture's record, a draft store and preferences in memory.
struct SingleCaptureStores {
    ScratchFolder folder;
    TimerSleeper sleeper;
    CaptureRecord record = captureOf(folder.file("shot.png"), 100);
    std::shared_ptr<DraftStore> drafts = makeActor<DraftStore>(folder.file("Drafts"));
    PreferencesModel preferences{
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>())};
};

/// Runs the event loop until `done` holds, sleeping while nothing happens.
inline void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// main() of the editor benchmarks: the model's image types need a GUI application.
inline int runEditorBenchmarks(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tavrelo::bench
