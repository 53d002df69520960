/*
 * Mirrors the login-item status for observers and signals only real changes. A change goes from
 * setEnabled to the service, then into the error text, and ends in refresh, so status_ holds what
 * the service reports and not what was asked for.
 */
#include "System/LoginItemModel.h"

#include "Foundation/MainThread.h"
#include "Logging/Log.h"

namespace tavrelo {

// status_ is declared before service_, so the status is read before the pointer is moved away;
// swapping those members would dereference an empty pointer.
LoginItemModel::LoginItemModel(std::shared_ptr<LoginItemService> service, QObject* parent)
    : QObject(parent), status_(service->status()), service_(std::move(service)) {}

QString LoginItemModel::lastErrorDescriptionText() const {
    return lastErrorDescription_ ? QString::fromStdString(*lastErrorDescription_) : QString();
}

void LoginItemModel::setStatus(LoginItemStatus status) {
    assertMainThread();
    if (status == status_) return;
    status_ = status;
    Q_EMIT statusChanged();
}

void LoginItemModel::setLastErrorDescription(std::optional<std::string> description) {
    assertMainThread();
    if (description == lastErrorDescription_) return;
    lastErrorDescription_ = std::move(description);
    Q_EMIT lastErrorDescriptionChanged();
}

void LoginItemModel::refresh() {
    setStatus(service_->status());
}

void LoginItemModel::setEnabled(bool wanted) {
    assertMainThread();
    // An item still awaiting approval counts as on, so asking for true then makes no second
    // registration.
    if (wanted == isOn()) return;
    const auto result = wanted ? service_->registerItem() : service_->unregisterItem();
    if (result) {
        setLastErrorDescription(std::nullopt);
    } else {
        const std::string description = result.error().message();
        setLastErrorDescription(description);
        qCCritical(Log::app(), "Login item change failed: %s", description.c_str());
    }
    // Whatever the call did, show what the system now reports.
    refresh();
}

} // namespace tavrelo
