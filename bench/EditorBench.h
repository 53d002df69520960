#pragma once
// What the editor benchmarks share: a history held in memory, a private
// folder for drafts, and driving the main thread's event loop.

#include "BusyCapture.h"

#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/EditorModel.h"
#include "Editor/Views/EditorViewServices.h"

#include "Async/Sleeper.h"
#include "Persistence/DraftStore.h"
#include "Persistence/HistoryRepository.h"
#include "Platform/Clipboard.h"
#include "Platform/FileDialogs.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "UI/ColorPanelBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

/// Sends a left-button press (or release) at a viewport position.
inline void sendButton(QWidget* viewport, QPointF at, bool press) {
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                      Qt::LeftButton, press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &event);
}

/// Moves a pressed pointer 500 times across the viewport from `start`, runs
/// `afterMove` after each move, and appends each event's milliseconds to
/// `perEvent`. The press and the release are the caller's.
inline void timeDragMovesWith(QWidget* viewport, QPointF start, const std::function<void()>& afterMove,
                          std::vector<double>& perEvent) {
    for (int i = 1; i <= 500; ++i) {
        const QPointF at = start + QPointF(i % 200, (i / 200) * 3);
        QElapsedTimer timer;
        timer.start();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        afterMove();
        perEvent.push_back(timer.nsecsElapsed() / 1e6);
    }
}

/// The same, optionally repainting the whole viewport after each move.
inline void timeDragMoves(QWidget* viewport, QPointF start, bool repaint, std::vector<double>& perEvent) {
    timeDragMovesWith(
        viewport, start,
        [&] {
            if (repaint) viewport->repaint();
        },
        perEvent);
}

/// The application's own pieces, as its environment makes them, for the
/// editor's benchmarks; made before the model or window they serve.
struct RealEditorPieces {
    app::CoreEditorRecognition recognition;
    app::SystemClipboard clipboard;
    app::ColorPanelBridge colorPanel;

    /// Over the machine's image loader (files found through `bookmarks`).
    app::EditorServices services(Sleeper& sleeper, std::shared_ptr<const BookmarkProvider> bookmarks) {
        return app::EditorServices{
            .sleeper = sleeper,
            .images = app::EditorImageSource::real(bookmarks),
            .thumbnailPool = app::EditorServices::makeThumbnailPool(),
            .fileDialogs = std::make_shared<app::QtFileDialogs>(),
            .bookmarks = std::move(bookmarks),
            .recognition = recognition,
            .clipboard = clipboard,
        };
    }
    /// Over `images`, without dialogs or bookmarks.
    app::EditorServices services(Sleeper& sleeper, app::EditorImageSource images) {
        return app::EditorServices{
            .sleeper = sleeper,
            .images = std::move(images),
            .thumbnailPool = app::EditorServices::makeThumbnailPool(),
            .fileDialogs = nullptr,
            .bookmarks = nullptr,
            .recognition = recognition,
            .clipboard = clipboard,
        };
    }
    app::EditorViewServices viewServices(Sleeper& sleeper) {
        return {.liveText = std::make_shared<app::CoreLiveTextAnalyzer>(), .liveTextSleeper = sleeper,
                .colorPanel = colorPanel};
    }
};

} // namespace tavrelo::bench
