#pragma once
// What the editor benchmarks share: a history held in memory, a private
// folder for drafts, and driving the main thread's event loop.

#include "BusyCapture.h"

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
