/*
 * Mirrors an update backend into values and signals that views can follow. The constructor hooks
 * up the reports, starts the backend and leaves the unavailable state only if that succeeds. From
 * then on user actions go to the backend, and refresh() copies its settings and last check back,
 * emitting a signal just for what changed.
 */
#include "Platform/Updates/UpdateController.h"

#include "Logging/Log.h"
#include "UI/Wording.h"

#include <QPointer>

namespace tavrelo::app {

// Each early return leaves state_ at its initial unavailable value, which turns
// setAutomaticUpdates() and checkForUpdates() into no-ops.
UpdateController::UpdateController(std::shared_ptr<UpdateBackend> backend, const QString& publicKey, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    if (!backend_) {
        qCInfo(Log::app()) << "Updates are disabled: this build has no update service";
        return;
    }
    if (publicKey.isEmpty()) {
        qCInfo(Log::app()) << "Updates are disabled: this build has no update-signing public key";
        return;
    }
    // The backend is shared and may outlive this controller, so the reports hold a guarded pointer
    // that becomes null when the controller is destroyed.
    QPointer<UpdateController> self(this);
    backend_->setReports({
        [self](const QString& version, std::function<void()> install) {
            if (self) self->updateDownloaded(version, std::move(install));
        },
        [self] {
            if (self) self->refresh();
        },
    });
    if (const auto error = backend_->start()) {
        qCCritical(Log::app()).noquote() << QStringLiteral("Updater failed to start: %1").arg(*error);
        return;
    }
    setState(UpdateState::idle());
    refresh();
}

QString UpdateController::buildPublicKey() { return QStringLiteral(TAVRELO_UPDATE_PUBLIC_KEY); }

QString UpdateController::readyText(const UpdateState& state) {
    return Wording::text("Tavrelo %@ is ready to install", {state.version()});
}

QString UpdateController::currentVersionText() {
    const QString version = QStringLiteral(TAVRELO_VERSION);
    return version.isEmpty() ? QStringLiteral("?") : version;
}

void UpdateController::setAutomaticUpdates(bool on) {
    // A controller built without a backend stays unavailable, so this test also keeps the null
    // backend_ from being used.
    if (state_.kind() == UpdateState::Kind::unavailable) return;
    backend_->setAutomaticallyChecks(on);
    backend_->setAutomaticallyDownloads(on);
    refresh();
}

void UpdateController::checkForUpdates() {
    if (state_.kind() == UpdateState::Kind::unavailable) return;
    backend_->checkForUpdates();
}

void UpdateController::refresh() {
    if (!backend_) return;
    // The download flag is read only when automatic checking is on.
    const bool enabled = backend_->automaticallyChecks() && backend_->automaticallyDownloads();
    // The value is stored before the signal, so a slot that reads the getter sees the new one.
    // With checking on and downloading off, enabled is false.
    if (enabled != automaticUpdatesEnabled_) {
        automaticUpdatesEnabled_ = enabled;
        Q_EMIT automaticUpdatesEnabledChanged();
    }
    const std::optional<Date> checked = backend_->lastCheck();
    if (checked != lastCheck_) {
        lastCheck_ = checked;
        Q_EMIT lastCheckChanged();
    }
}

void UpdateController::setState(UpdateState state) {
    // Two ready states are equal when their versions are, so a second report of the same version
    // emits nothing, while a newer version does.
    if (state == state_) return;
    state_ = std::move(state);
    Q_EMIT stateChanged();
}

void UpdateController::updateDownloaded(const QString& version, std::function<void()> install) {
    // Set before the state changes, so a slot on stateChanged() already finds the install action
    // that belongs to the new version.
    installNow_ = std::move(install);
    setState(UpdateState::readyToInstall(version));
    qCInfo(Log::app()).noquote() << QStringLiteral("Update %1 downloaded and verified").arg(version);
}

} // namespace tavrelo::app
