#include "CaptureMonitor/CaptureIntakeService.h"

#include "Async/ThreadPool.h"
#include "ImageProcessing/VipsRuntime.h"
#include "Logging/Log.h"

#include <QDir>
#include <QTemporaryFile>
#include <QThread>

#include <vips/vips8>

#include <algorithm>
#include <atomic>

namespace tavrelo {

namespace {

/// A service built without one of its pieces is a fault of the code that
/// built it, found at once rather than at the first file evaluated.
CaptureIntakeService::Environment required(CaptureIntakeService::Environment env) {
    if (!env.clock || !env.sleeper || !env.snapshots || !env.validate)
        qFatal("CaptureIntakeService: the environment lacks its clock, sleeper, snapshot source or validator");
    return env;
}

/// The first decode in a process costs several times what a later one does:
/// libvips starts, the PNG decoder's code and tables are paged in, the first
/// screen-wide buffers are laid out. Paid on a validation thread when watching
/// begins, it no longer delays the first screenshot. The image is a band of one
/// colour as wide as a screen, written to a temporary file of our own (a few
/// hundred bytes) and validated like any capture.
void warmUpValidation(const std::function<ImageValidation(const std::string&)>& validate) {
    if (!VipsRuntime::ensureInitialized()) return;
    std::string png;
    try {
        const vips::VImage band = vips::VImage::black(1920, 256, vips::VImage::option()->set("bands", 3));
        void* data = nullptr;
        size_t size = 0;
        band.write_to_buffer(".png", &data, &size);
        png.assign(static_cast<const char*>(data), size);
        g_free(data);
    } catch (const vips::VError&) {
        vips_error_clear();
        return;
    }
    QTemporaryFile file(QDir::tempPath() + "/tavrelo-XXXXXX.png");
    if (!file.open() || file.write(png.data(), static_cast<qint64>(png.size())) != static_cast<qint64>(png.size()) ||
        !file.flush())
        return;
    (void)validate(QFile::encodeName(file.fileName()).toStdString());
}

/// Stable: the same size, modification date and inode as at the previous poll
/// (not the first one), and not empty.
bool isStable(const FileSnapshot& previous, const FileSnapshot& current) {
    return current.fingerprint == previous.fingerprint && current.fingerprint.fileSize >= 1;
}

} // namespace

CaptureIntakeService::CaptureIntakeService(std::shared_ptr<FolderWatching> watcher, Configuration configuration,
                                           IsKnown isKnown, Environment environment)
    : Actor("capture-intake"), watcher_(std::move(watcher)), configuration_(configuration),
      isKnown_(std::move(isKnown)), environment_(required(std::move(environment))) {
    validators_.setObjectName("app.tavrelo.Tavrelo.validation");
    validators_.setMaxThreadCount(validationThreads());
}

int CaptureIntakeService::validationThreads() {
    return std::max(2, QThread::idealThreadCount());
}

std::shared_ptr<CaptureIntakeService> CaptureIntakeService::strongSelf() {
    return std::static_pointer_cast<CaptureIntakeService>(shared_from_this());
}

// The operations are plain functions that hand their body to call(): a
// coroutine of their own would have to move its parameters into the body,
// which GCC 12 compiles into a double free.
QCoro::Task<Expected<CaptureIntakeService::Events, DirectoryScanError>>
CaptureIntakeService::start(std::string folder, std::optional<Date> catchUpSince) {
    return call([this, folder = std::move(folder), catchUpSince] { return startNow(folder, catchUpSince); });
}

QCoro::Task<void> CaptureIntakeService::stop() {
    return call([this] { stopNow(); });
}

QCoro::Task<void> CaptureIntakeService::rescan() {
    return call([this] { reconcile(generation_); });
}

Expected<CaptureIntakeService::Events, DirectoryScanError>
CaptureIntakeService::startNow(const std::string& folder, std::optional<Date> catchUpSince) {
    stopNow();
    // The notice stream opens before the listing, so that no change between
    // the two goes unnoticed.
    FolderWatching::Notices notices = watcher_->events(folder);
    auto listed = environment_.snapshots->scan(folder);
    if (!listed) return unexpected(listed.error()); // dropping `notices` ends watching

    const std::uint64_t generation = ++generation_;
    folder_ = folder;
    static std::atomic<bool> warmedUp{false};
    if (environment_.warmUpValidation.value_or(true) && !warmedUp.exchange(true))
        validators_.start([validate = environment_.validate] { warmUpValidation(validate); });

    std::vector<FileSnapshot> catchUps;
    if (catchUpSince) {
        bool undated = false;
        for (const auto& s : *listed) {
            if (!s.creationDate)
                undated = true;
            else if (*s.creationDate > *catchUpSince)
                catchUps.push_back(s);
        }
        std::stable_sort(catchUps.begin(), catchUps.end(), [](const FileSnapshot& a, const FileSnapshot& b) {
            return *a.creationDate > *b.creationDate;
        });
        if (catchUps.size() > maximumCatchUpFiles) catchUps.resize(maximumCatchUpFiles);
        if (undated)
            qCInfo(Log::capture(), "Files without a creation date in the watched folder cannot be caught up; "
                                   "the file system does not record when a file was created");
    }

    seen_.clear();
    for (const auto& s : *listed) seen_.insert(s.identity());
    for (const auto& s : catchUps) seen_.erase(s.identity());

    auto [sender, events] = AsyncChannel<IntakeEvent>::make(Buffering::unbounded());
    sender.onTermination([weak = std::weak_ptr(strongSelf()), generation] { stopIfStill(weak, generation); });
    sender_ = std::move(sender);

    watchTask_.emplace();
    watchNotices(strongSelf(), generation, std::move(notices), watchTask_->get_token());

    for (const auto& s : catchUps) beginEvaluation(s, generation, true);

    qCInfo(Log::capture(), "Intake started; %ld existing files ignored, %ld to catch up",
           static_cast<long>(listed->size() - catchUps.size()), static_cast<long>(catchUps.size()));
    return std::move(events);
}

void CaptureIntakeService::stopNow() {
    if (watchTask_) std::exchange(watchTask_, std::nullopt)->request_stop();
    for (auto& [identity, task] : std::exchange(evaluations_, {})) task.request_stop();
    pending_.clear();
    // The stream's termination handler, run by finish(), queues a step that
    // finds the generation raised below and does nothing.
    if (sender_) std::exchange(sender_, std::nullopt)->finish();
    folder_.reset();
    ++generation_;
}

void CaptureIntakeService::reconcile(std::uint64_t generation) {
    if (generation != generation_ || !folder_) return;
    auto listed = environment_.snapshots->scan(*folder_);
    if (!listed) {
        switch (listed.error()) {
        case DirectoryScanError::folderMissing: send(IntakeEvent::folderUnavailable()); break;
        case DirectoryScanError::permissionDenied: send(IntakeEvent::permissionDenied()); break;
        case DirectoryScanError::unreadable:
            qCCritical(Log::capture(), "Folder listing failed during reconciliation");
            break;
        }
        return;
    }
    for (const auto& s : *listed) {
        const std::string identity = s.identity();
        if (seen_.contains(identity) || pending_.contains(identity)) continue;
        beginEvaluation(s, generation, false);
    }
}

void CaptureIntakeService::beginEvaluation(const FileSnapshot& snapshot, std::uint64_t generation, bool isCatchUp) {
    const std::string identity = snapshot.identity();
    pending_.insert(identity);
    std::stop_source& task = evaluations_[identity];
    task = std::stop_source();
    // Runs here until its first sleep, then on from this thread's event loop.
    evaluate(strongSelf(), snapshot, generation, isCatchUp, task.get_token());
}

void CaptureIntakeService::settle(const std::string& identity) {
    pending_.erase(identity);
    evaluations_.erase(identity);
    seen_.insert(identity);
}

void CaptureIntakeService::send(IntakeEvent event) {
    if (sender_) sender_->send(std::move(event));
}

QCoro::Task<void> CaptureIntakeService::watchNotices(std::weak_ptr<CaptureIntakeService> weak, std::uint64_t generation,
                                                     FolderWatching::Notices notices, std::stop_token stop) {
    while (auto notice = co_await notices.next(stop)) {
        auto self = weak.lock();
        if (!self) co_return;
        if (self->generation_ != generation) continue;
        if (notice->kind == FolderWatchEvent::Kind::rootInvalidated)
            self->send(IntakeEvent::folderUnavailable());
        else
            self->reconcile(generation);
    }
}

QCoro::Task<void> CaptureIntakeService::evaluate(std::shared_ptr<CaptureIntakeService> self, FileSnapshot snapshot,
                                                 std::uint64_t generation, bool isCatchUp, std::stop_token stop) {
    const Environment& env = self->environment_;
    const std::string identity = snapshot.identity();
    const auto deadline = env.clock->now() + self->configuration_.maximumWait;
    FileSnapshot previous = std::move(snapshot);
    if (stop.stop_requested()) co_return;

    while (true) {
        co_await env.sleeper->sleep(self->configuration_.stabilityInterval, stop); // cut short by stop: no error
        if (self->generation_ != generation || stop.stop_requested()) co_return;

        const auto current = env.snapshots->snapshot(previous.path);
        if (!current || current->identity() != identity) {
            // Gone, renamed or replaced: the listing finds it again under its
            // new name or identity.
            self->pending_.erase(identity);
            self->evaluations_.erase(identity);
            self->reconcile(generation);
            co_return;
        }

        if (isStable(previous, *current)) {
            auto validation = [validate = env.validate, path = current->path] { return validate(path); };
            const ImageValidation verdict = co_await runInThreadPool(std::move(validation), &self->validators_);
            // Stopped or started anew while the file was decoded: the verdict is dropped.
            if (self->generation_ != generation || stop.stop_requested()) co_return;
            if (verdict.kind == ImageValidation::Kind::notAnImage) {
                self->settle(identity);
                self->send(IntakeEvent::rejected(current->path, IntakeRejection::notAnImage));
                co_return;
            }
            if (verdict.kind == ImageValidation::Kind::valid) {
                const auto confirmed = env.snapshots->snapshot(current->path);
                if (!confirmed || confirmed->fingerprint != current->fingerprint) {
                    // Changed while it was being validated: poll on (the
                    // deadline is not looked at on this path).
                    previous = *current;
                    if (stop.stop_requested()) co_return;
                    continue;
                }
                const bool known = co_await self->isKnown_(current->fingerprint);
                if (self->generation_ != generation) co_return;
                self->settle(identity);
                if (known) {
                    self->send(IntakeEvent::rejected(current->path, IntakeRejection::alreadyKnown));
                } else {
                    self->send(IntakeEvent::accepted(DetectedCapture{current->path, current->fingerprint,
                                                                     verdict.pixelWidth, verdict.pixelHeight,
                                                                     verdict.typeIdentifier, Date::now(), isCatchUp}));
                }
                co_return;
            }
            // incomplete or unreadable: not settled yet
        }

        if (env.clock->now() >= deadline) {
            self->settle(identity);
            self->send(IntakeEvent::rejected(current->path, IntakeRejection::incompleteOrCorrupt));
            co_return;
        }
        previous = *current;
        if (stop.stop_requested()) co_return;
    }
}

void CaptureIntakeService::stopIfStill(std::weak_ptr<CaptureIntakeService> weak, std::uint64_t generation) {
    auto self = weak.lock();
    if (!self) return;
    // Runs on the service's thread after whatever it is doing now.
    (void)self->call([self, generation] {
        if (self->generation_ == generation) self->stopNow();
    });
}

} // namespace tavrelo
