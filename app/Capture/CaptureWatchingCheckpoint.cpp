// The watch checkpoint and its heartbeat.

#include "Capture/CaptureWatching.h"

#include "Logging/Log.h"

namespace tavrelo::app {

void CaptureWatching::saveCheckpoint(const std::string& folder) {
    if (auto saved = checkpoint_.save(folder, services_.now()); !saved)
        qCCritical(Log::capture(), "Could not store the watch checkpoint: %s", saved.error().message().c_str());
}

std::optional<Date> CaptureWatching::checkpoint(const std::string& folder) const { return checkpoint_.date(folder); }

void CaptureWatching::saveCheckpoint() {
    if (activeFolder_ && status_.is(WatcherStatus::Kind::watching)) saveCheckpoint(*activeFolder_);
}

void CaptureWatching::startHeartbeat(const std::string& folder) {
    const std::stop_token stop = heartbeat_.renew();
    saveCheckpoint(folder);
    tasks_.repeatEvery(services_.timing.heartbeat, stop, [self = QPointer(this), folder] {
        // The folder, not the status: a permission problem reported while watching keeps it active.
        if (!self || self->activeFolder_ != folder) return false;
        self->saveCheckpoint(folder);
        return true;
    });
}

} // namespace tavrelo::app
