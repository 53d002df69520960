#include "App/TabReloadObserver.h"

#include "Preferences/PreferencesModel.h"

#include <QPointer>
#include <QTimer>

namespace tavrelo::app {

TabReloadObserver::TabReloadObserver(PreferencesModel& preferences, std::function<QCoro::Task<void>()> reload,
                                     QObject* parent)
    : QObject(parent), reload_(std::move(reload)) {
    connect(&preferences, &PreferencesModel::preferencesChanged, this, &TabReloadObserver::changed);
}

void TabReloadObserver::changed() {
    if (pending_) return;
    pending_ = true;
    // In a later turn, as a task of its own: the change's other observers run first.
    QTimer::singleShot(0, this, [this] { runReload(this); });
}

QCoro::Task<void> TabReloadObserver::runReload(QPointer<TabReloadObserver> self) {
    auto reload = self->reload_;
    co_await reload();
    if (self) self->pending_ = false;
}

} // namespace tavrelo::app
