#pragma once
// The last step of a new screenshot's road through the core: takes the
// intake's events, routes every accepted screenshot as the user chose (keep,
// copy or move), records it in the history, removes the original of a moved
// screenshot, and reports one PipelineEvent per outcome on the run's stream.
//
// A serial actor. Events are handled strictly one after another in the
// intake's order: the next is taken only after the previous capture was
// routed, recorded and reported. A capture is reported even when its copy,
// move or history write failed; such failures travel as a RoutingWarning. The
// original of a moved capture is removed only after its record was saved:
// when the history write fails it stays, reported as originalNotRemoved.
//
// The event stream of a run ends with stop() or the next start(). Its buffer
// is unbounded: the pipeline never waits for its reader and never drops an
// event. An event is sent on the stream current when it is ready, so a
// capture handled across a stop() is still recorded (and a moved original
// still removed) but not reported, and one handled across a stop() and a new
// start() is reported on the new run's stream.

#include "Async/Actor.h"
#include "Async/AsyncChannel.h"
#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/FileRoutingService.h"
#include "CaptureMonitor/PipelineEvent.h"
#include "Models/PreferenceEnums.h"
#include "Persistence/BookmarkProvider.h"
#include "Persistence/HistoryRepository.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace tavrelo {

/// Where the next live capture goes; asked afresh for every capture, so a
/// change of preferences applies to the next screenshot.
struct CaptureRoutingSettings {
    OriginalHandling handling = OriginalHandling::keepInPlace;
    std::optional<std::string> destination; ///< the destination folder, when one is set
    friend bool operator==(const CaptureRoutingSettings&, const CaptureRoutingSettings&) = default;
};

class CapturePipeline final : public Actor {
public:
    using Events = AsyncChannel<PipelineEvent>::Receiver;
    /// Supplied by the application; callable from any thread, resuming its
    /// caller on the caller's thread; never fails.
    using SettingsProvider = std::function<QCoro::Task<CaptureRoutingSettings>()>;
    using RoutedCapture = std::pair<CaptureRecord, std::optional<RoutingWarning>>;

    /// Ends the current run, starts the intake on `folder` and gives the new
    /// run's stream; when the intake cannot list the folder, its error, and the
    /// pipeline stays stopped (the old stream has ended already).
    /// `catchUpSince`: the application's last watch checkpoint.
    QCoro::Task<Expected<Events, DirectoryScanError>> start(std::string folder, std::optional<Date> catchUpSince);
    /// Ends the run (its stream ends) and stops the intake.
    QCoro::Task<void> stop();
    /// Asks the intake to list the folder again (after a wake from sleep); the
    /// pipeline itself does not change.
    QCoro::Task<void> rescan();

private:
    template <class A, class... Args> friend std::shared_ptr<A> makeActor(Args&&... args);
    CapturePipeline(std::shared_ptr<CaptureIntake> intake, FileRoutingService router,
                    std::shared_ptr<HistoryRepository> history, SettingsProvider settings,
                    std::shared_ptr<const BookmarkProvider> bookmarks);

    QCoro::Task<Expected<Events, DirectoryScanError>> startHere(std::string folder, std::optional<Date> catchUpSince);
    void tearDown();
    QCoro::Task<void> process(IntakeEvent event);
    QCoro::Task<RoutedCapture> route(DetectedCapture capture);
    /// Sends on the stream of this moment, if there is one; the outcome does not matter.
    void yield(PipelineEvent event);
    std::shared_ptr<CapturePipeline> strongSelf();

    /// The run's processing task: feeds the intake's events to process() one
    /// at a time until the intake's stream ends, the pipeline is gone or `stop`
    /// is requested (looked at before each event; a capture being handled is
    /// not interrupted).
    static QCoro::Task<void> processEvents(std::weak_ptr<CapturePipeline> weak, CaptureIntake::Events events,
                                           std::stop_token stop);

    const std::shared_ptr<CaptureIntake> intake_;
    const FileRoutingService router_;
    const std::shared_ptr<HistoryRepository> history_;
    const SettingsProvider settings_;
    /// Every reference a record holds is made through it.
    const std::shared_ptr<const BookmarkProvider> bookmarks_;

    // Touched only on the actor's thread. All three are present while a run
    // goes on and absent otherwise.
    std::optional<std::stop_source> processingTask_;
    std::optional<AsyncChannel<PipelineEvent>::Sender> continuation_;
    std::optional<std::string> sourceFolder_;
};

} // namespace tavrelo
