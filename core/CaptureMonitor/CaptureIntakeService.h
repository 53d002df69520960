#pragma once
// Decides which files in the watched folder are new captures.
//
// A run starts by listing the folder once: what is there is ignored for the
// whole run, except at most 20 files created after the last checkpoint, which
// are caught up. From then on every change notice of the folder leads to a new
// listing, and every file not met before gets its own evaluation: it is polled
// until its size, modification date and inode stop changing (at most
// `maximumWait`), validated as an image, and checked against the history. Each
// outcome, and every loss of the folder, is one IntakeEvent on the run's
// stream.
//
// A serial actor. Every task and deferred step carries the run generation it
// was started under and does nothing once it has changed: stopping only
// shortens waits, correctness rests on the generation. Validations run on a
// small pool of the service's own and are awaited like the duplicate test, so
// the files of a burst are decoded side by side while the service goes on
// polling, listing and stopping.

#include "Async/Actor.h"
#include "Async/AsyncChannel.h"
#include "Async/Clock.h"
#include "Async/Sleeper.h"
#include "CaptureMonitor/DirectoryScanner.h"
#include "CaptureMonitor/FolderWatching.h"
#include "CaptureMonitor/ImageValidation.h"
#include "CaptureMonitor/IntakeEvent.h"
#include "Foundation/Expected.h"

#include <QCoroTask>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>

namespace tavrelo {

class CaptureIntakeService final : public Actor {
public:
    struct Configuration {
        /// The pause before each poll of a file under evaluation (the application: 0.35 s).
        std::chrono::nanoseconds stabilityInterval;
        /// How long one evaluation may go on before the file is given up (the application: 20 s).
        std::chrono::nanoseconds maximumWait;
    };

    /// The largest number of files evaluated as catch-up at one start.
    static constexpr std::size_t maximumCatchUpFiles = 20;

    /// The duplicate test: whether a capture with this fingerprint is in the
    /// history. Awaited on the service's thread; must resume there.
    using IsKnown = std::function<QCoro::Task<bool>(FileFingerprint)>;
    using Events = AsyncChannel<IntakeEvent>::Receiver;

    /// Where time, files and verdicts come from. Every piece must be given:
    /// the service picks none itself, and an environment with a piece missing
    /// stops the program at construction. The real pieces (the boot-time
    /// clock, Qt timers, the file system, the image validator) come from
    /// CoreServices::intakeEnvironment(); tests hand in their own.
    struct Environment {
        std::shared_ptr<const ContinuousClock> clock;
        std::shared_ptr<Sleeper> sleeper;
        std::shared_ptr<const SnapshotSource> snapshots;
        /// Runs on the service's validation threads, several files at a time.
        std::function<ImageValidation(const std::string&)> validate;
        /// Whether `validate` decodes one small image of the service's own when
        /// watching first begins in this process, so the first screenshot does
        /// not pay libvips' start (unset: yes). Off where the program keeps
        /// libvips unstarted until a capture arrives, and where `validate`
        /// counts or scripts its calls.
        std::optional<bool> warmUpValidation;
    };

    /// How many files are validated at the same time at most: one per core,
    /// and at least two.
    static int validationThreads();

    /// Starts a run on `folder` (stopping the current one first): the event
    /// stream of the new run, or the listing failure, after which the service
    /// stays stopped. `catchUpSince`: the moment up to which an earlier run is
    /// known to have watched this folder.
    QCoro::Task<Expected<Events, DirectoryScanError>> start(std::string folder, std::optional<Date> catchUpSince);
    /// Ends the current run, if any: its stream ends, nothing more is sent.
    QCoro::Task<void> stop();
    /// Lists the folder again and evaluates new files (after a wake from sleep).
    QCoro::Task<void> rescan();

private:
    template <class A, class... Args> friend std::shared_ptr<A> makeActor(Args&&... args);
    CaptureIntakeService(std::shared_ptr<FolderWatching> watcher, Configuration configuration, IsKnown isKnown,
                         Environment environment);

    Expected<Events, DirectoryScanError> startNow(const std::string& folder, std::optional<Date> catchUpSince);
    void stopNow();
    void reconcile(std::uint64_t generation);
    void beginEvaluation(const FileSnapshot& snapshot, std::uint64_t generation, bool isCatchUp);
    void settle(const std::string& identity);
    void send(IntakeEvent event);
    std::shared_ptr<CaptureIntakeService> strongSelf();

    static QCoro::Task<void> watchNotices(std::weak_ptr<CaptureIntakeService> weak, std::uint64_t generation,
                                          FolderWatching::Notices notices, std::stop_token stop);
    static QCoro::Task<void> evaluate(std::shared_ptr<CaptureIntakeService> self, FileSnapshot snapshot,
                                      std::uint64_t generation, bool isCatchUp, std::stop_token stop);
    static void stopIfStill(std::weak_ptr<CaptureIntakeService> weak, std::uint64_t generation);

    const std::shared_ptr<FolderWatching> watcher_;
    const Configuration configuration_;
    const IsKnown isKnown_;
    const Environment environment_;
    /// Decoding a file to prove it whole takes tens of milliseconds; here it
    /// keeps neither the service's thread nor the other files waiting.
    QThreadPool validators_;

    // Touched only on the actor's thread.
    std::optional<std::string> folder_;
    std::uint64_t generation_ = 0;
    std::unordered_set<std::string> seen_;
    std::unordered_set<std::string> pending_;
    std::optional<AsyncChannel<IntakeEvent>::Sender> sender_;
    std::optional<std::stop_source> watchTask_;
    std::map<std::string, std::stop_source> evaluations_;
};

} // namespace tavrelo
