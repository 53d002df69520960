#pragma once
// The observable holder of the preferences, through which the application
// reads and changes them. Every change goes through update(): normalised,
// published only when it differs, and saved at once; the last save failure is
// kept as text for the settings screen. Main thread only.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Preferences/PreferencesStore.h"
#endif

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrelo {

class PreferencesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastSaveError READ lastSaveErrorText NOTIFY lastSaveErrorChanged)

public:
    /// Loads the preferences; neither saves nor notifies.
    explicit PreferencesModel(std::shared_ptr<PreferencesStoring> store, QObject* parent = nullptr);

    const AppPreferences& preferences() const { return preferences_; }
    /// Stores the record as it is (no normalising, no saving); observers hear
    /// of it only when it differs. The application changes preferences through update().
    void setPreferences(AppPreferences preferences);

    /// The localized description of the last failed save; nothing after a successful one.
    const std::optional<std::string>& lastSaveError() const { return lastSaveError_; }
    void setLastSaveError(std::optional<std::string> error);

    /// Runs `change` on a copy, normalises it, and when it differs from the
    /// current record publishes and saves it.
    void update(const std::function<void(AppPreferences&)>& change);
    /// Saves the current record, keeping lastSaveError in step.
    void persist();

Q_SIGNALS:
    void preferencesChanged();
    void lastSaveErrorChanged();

private:
    QString lastSaveErrorText() const;

    std::optional<std::string> lastSaveError_;
    AppPreferences preferences_;
    std::shared_ptr<PreferencesStoring> store_;
};

} // namespace tavrelo
