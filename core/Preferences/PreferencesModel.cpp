/*
 * Keeps the current preferences in memory and passes changes on to observers and the store.
 * update() edits a copy, publishes it through setPreferences() and then calls persist(), which
 * turns the save's outcome into the error text. A failed save does not roll the record back: the
 * new values stay in use.
 */
#include "Preferences/PreferencesModel.h"

#include "Foundation/MainThread.h"
#include "Logging/Log.h"

namespace tavrelo {

// preferences_ is declared before store_, so load() runs before the pointer is moved from;
// swapping those members would call load() on an empty pointer.
PreferencesModel::PreferencesModel(std::shared_ptr<PreferencesStoring> store, QObject* parent)
    : QObject(parent), preferences_(store->load()), store_(std::move(store)) {}

QString PreferencesModel::lastSaveErrorText() const {
    return lastSaveError_ ? QString::fromStdString(*lastSaveError_) : QString();
}

void PreferencesModel::setPreferences(AppPreferences preferences) {
    assertMainThread();
    if (preferences == preferences_) return;
    preferences_ = std::move(preferences);
    Q_EMIT preferencesChanged();
}

void PreferencesModel::setLastSaveError(std::optional<std::string> error) {
    assertMainThread();
    if (error == lastSaveError_) return;
    lastSaveError_ = std::move(error);
    Q_EMIT lastSaveErrorChanged();
}

void PreferencesModel::update(const std::function<void(AppPreferences&)>& change) {
    assertMainThread();
    AppPreferences copy = preferences_;
    change(copy);
    // Normalising comes before the comparison, so an edit that normalises back to the current
    // record neither notifies nor saves.
    copy = copy.normalized();
    if (copy == preferences_) return;
    setPreferences(std::move(copy));
    persist();
}

void PreferencesModel::persist() {
    assertMainThread();
    auto saved = store_->save(preferences_);
    if (!saved) {
        const std::string message = saved.error().message();
        qCCritical(Log::preferences(), "Saving preferences failed: %s", message.c_str());
        setLastSaveError(message);
    } else {
        setLastSaveError(std::nullopt);
    }
}

} // namespace tavrelo
