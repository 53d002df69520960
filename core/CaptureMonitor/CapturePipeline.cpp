#include "CaptureMonitor/CapturePipeline.h"

#include "Foundation/Paths.h"
#include "Foundation/Uuid.h"
#include "Logging/Log.h"
#include "Persistence/FileReferences.h"

namespace tavrelo {

CapturePipeline::CapturePipeline(std::shared_ptr<CaptureIntake> intake, FileRoutingService router,
                                 std::shared_ptr<HistoryRepository> history, SettingsProvider settings,
                                 std::shared_ptr<const BookmarkProvider> bookmarks)
    : Actor("tavrelo.pipeline"), intake_(std::move(intake)), router_(router), history_(std::move(history)),
      settings_(std::move(settings)), bookmarks_(std::move(bookmarks)) {}

std::shared_ptr<CapturePipeline> CapturePipeline::strongSelf() {
    return std::static_pointer_cast<CapturePipeline>(shared_from_this());
}

// The public operations are plain functions returning call()'s task: GCC 12
// miscompiles a coroutine that moves its own parameter into a lambda capture.

QCoro::Task<Expected<CapturePipeline::Events, DirectoryScanError>>
CapturePipeline::start(std::string folder, std::optional<Date> catchUpSince) {
    return call([this, folder = std::move(folder), catchUpSince] { return startHere(folder, catchUpSince); });
}

QCoro::Task<void> CapturePipeline::stop() {
    return call([this]() -> QCoro::Task<void> {
        tearDown();
        co_await intake_->stop();
    });
}

QCoro::Task<void> CapturePipeline::rescan() {
    return call([this]() -> QCoro::Task<void> { co_await intake_->rescan(); });
}

QCoro::Task<Expected<CapturePipeline::Events, DirectoryScanError>>
CapturePipeline::startHere(std::string folder, std::optional<Date> catchUpSince) {
    tearDown();
    auto intakeEvents = co_await intake_->start(folder, catchUpSince);
    if (!intakeEvents) co_return unexpected(intakeEvents.error());

    sourceFolder_ = folder;
    auto [sender, receiver] = AsyncChannel<PipelineEvent>::make(Buffering::unbounded());
    continuation_ = std::move(sender);
    processingTask_.emplace();
    processEvents(std::weak_ptr(strongSelf()), std::move(*intakeEvents), processingTask_->get_token());
    co_return std::move(receiver);
}

void CapturePipeline::tearDown() {
    if (processingTask_) std::exchange(processingTask_, std::nullopt)->request_stop();
    if (continuation_) std::exchange(continuation_, std::nullopt)->finish();
    sourceFolder_.reset();
}

QCoro::Task<void> CapturePipeline::processEvents(std::weak_ptr<CapturePipeline> weak, CaptureIntake::Events events,
                                                 std::stop_token stop) {
    // A stop requested while an event is handled ends the stream at the next
    // look, so that event's successors are never taken.
    while (auto event = co_await events.next(stop)) {
        auto self = weak.lock();
        if (!self) co_return;
        co_await self->process(std::move(*event));
    }
}

void CapturePipeline::yield(PipelineEvent event) {
    if (continuation_) continuation_->send(std::move(event));
}

QCoro::Task<void> CapturePipeline::process(IntakeEvent event) {
    switch (event.kind) {
    case IntakeEvent::Kind::rejected: yield(PipelineEvent::rejected(event.path, event.reason)); co_return;
    case IntakeEvent::Kind::folderUnavailable: yield(PipelineEvent::folderUnavailable()); co_return;
    case IntakeEvent::Kind::permissionDenied: yield(PipelineEvent::permissionDenied()); co_return;
    case IntakeEvent::Kind::accepted: break;
    }
    const DetectedCapture capture = std::move(event.capture);
    auto [record, warning] = co_await route(capture);

    auto saved = co_await history_->upsert(record);
    const bool recordKept = saved.hasValue();
    if (!recordKept) qCCritical(Log::history(), "Could not save capture record");

    // A moved capture's record names the copy in the destination; a kept or
    // copied one names the accepted file, in the same standardised form. The
    // original goes only once its record is kept: without the record, the
    // file in the watched folder is the one trace of the capture left.
    if (record.original().path() != capture.path) {
        if (!recordKept) {
            qCCritical(Log::capture(), "Moved capture: original kept because its record was not saved");
            warning = RoutingWarning::originalNotRemoved;
        } else if (auto removed = router_.removeOriginal(capture.path, capture.fingerprint); !removed) {
            qCCritical(Log::capture(), "Moved capture: original could not be removed");
            warning = RoutingWarning::originalNotRemoved;
        }
    }
    // Resolved once, here: the application copies, previews and notifies with this path.
    std::optional<std::string> originalFile;
    if (const auto resolved = FileReferences::resolve(record.original(), *bookmarks_)) originalFile = resolved->url;
    yield(PipelineEvent::captured(std::move(record), warning, capture.isCatchUp, std::move(originalFile)));
}

QCoro::Task<CapturePipeline::RoutedCapture> CapturePipeline::route(DetectedCapture capture) {
    // Catch-up captures stay where they are, whatever the preferences say.
    CaptureRoutingSettings settings;
    if (!capture.isCatchUp) settings = co_await settings_();

    const std::string source = sourceFolder_ ? *sourceFolder_ : paths::deletingLastComponent(capture.path);
    const EffectiveHandling effective =
        FileRoutingService::effectiveHandling(settings.handling, source, settings.destination);

    CaptureRecord record(Uuid::random(), capture.fingerprint.contentModificationDate,
                         FileReferences::make(capture.path, *bookmarks_), std::nullopt, capture.fingerprint, std::nullopt,
                         std::nullopt, CaptureSource::nativeWatcher, std::nullopt);

    if (effective.handling != OriginalHandling::keepInPlace && settings.destination) {
        auto copied = router_.copyVerified(capture.path, *settings.destination, capture.fingerprint.fileNumber);
        if (!copied) {
            qCCritical(Log::capture(), "Copy to destination failed; original kept in place");
            co_return RoutedCapture{std::move(record), RoutingWarning::copyFailed};
        }
        if (effective.handling == OriginalHandling::copyToDestination)
            record.setManagedCopy(FileReferences::make(*copied, *bookmarks_));
        else
            record.setOriginal(FileReferences::make(*copied, *bookmarks_)); // the original goes once the record is kept
    }
    co_return RoutedCapture{std::move(record), capture.isCatchUp ? std::nullopt : effective.warning};
}

} // namespace tavrelo
