#pragma once
// The application's one contact with the software updater: it starts the
// updater only when the build carries an update-signing public key, mirrors
// its settings and last check for the views, and turns a downloaded update
// into a state with an install action. Main thread only.

// moc cannot parse the standard <concepts> header that Date.h reaches.
#ifndef Q_MOC_RUN
#include "Platform/Updates/UpdateBackend.h"
#endif

#include <QObject>

#include <memory>

namespace tavrelo::app {

class UpdateState {
public:
    enum class Kind { readyToInstall, unavailable, idle };

    static UpdateState readyToInstall(QString version) { return UpdateState(Kind::readyToInstall, std::move(version)); }
    static UpdateState unavailable() { return UpdateState(Kind::unavailable, {}); }
    static UpdateState idle() { return UpdateState(Kind::idle, {}); }

    Kind kind() const { return kind_; }
    /// The waiting version (readyToInstall only).
    const QString& version() const { return version_; }

    friend bool operator==(const UpdateState& a, const UpdateState& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::readyToInstall || a.version_ == b.version_);
    }

private:
    UpdateState(Kind kind, QString version) : kind_(kind), version_(std::move(version)) {}
    Kind kind_;
    QString version_;
};

class UpdateController : public QObject {
    Q_OBJECT
public:
    /// `backend` may be null (this system has no updater): the controller is
    /// then unavailable. With a backend it starts only when `publicKey` is not empty.
    UpdateController(std::shared_ptr<UpdateBackend> backend, const QString& publicKey, QObject* parent = nullptr);

    /// The key compiled into this build (CMake's TAVRELO_UPDATE_PUBLIC_KEY; empty by default).
    static QString buildPublicKey();
    /// This build's version, "?" when it has none.
    static QString currentVersionText();

    const UpdateState& state() const { return state_; }
    bool automaticUpdatesEnabled() const { return automaticUpdatesEnabled_; }
    std::optional<Date> lastCheck() const { return lastCheck_; }
    /// Installs the downloaded update and relaunches; empty until one is ready.
    const std::function<void()>& installNow() const { return installNow_; }
    /// Runs installNow(); nothing while no update is ready.
    void install() const {
        if (installNow_) installNow_();
    }
    /// "Tavrelo <version> is ready to install", as the settings card and the
    /// editor's banner both say it.
    static QString readyText(const UpdateState& state);

    /// Sets both automatic flags, then refreshes; nothing while unavailable.
    void setAutomaticUpdates(bool on);
    /// A check the user asked for; nothing while unavailable.
    void checkForUpdates();

Q_SIGNALS:
    void stateChanged();
    void automaticUpdatesEnabledChanged();
    void lastCheckChanged();

protected:
    /// No updater report makes the controller unavailable again; tests use
    /// this to change the state under a view that was built for another.
    void setState(UpdateState state);

private:
    void refresh();
    void updateDownloaded(const QString& version, std::function<void()> install);

    std::shared_ptr<UpdateBackend> backend_;
    UpdateState state_ = UpdateState::unavailable();
    bool automaticUpdatesEnabled_ = false;
    std::optional<Date> lastCheck_;
    std::function<void()> installNow_;
};

} // namespace tavrelo::app
