#pragma once
// What the update controller needs of a software updater: start it, its two
// automatic flags, the date of its last check, a check the user asked for,
// and two reports back (an update downloaded and verified; an update cycle
// ended). No updater exists for this system, so the application passes none;
// tests drive the controller with a fake.

#include "Foundation/Date.h"

#include <QString>

#include <functional>
#include <optional>

namespace tavrelo::app {

class UpdateBackend {
public:
    struct Reports {
        /// A new version (its display version) is downloaded and verified;
        /// `install` installs it and relaunches.
        std::function<void(const QString& version, std::function<void()> install)> downloaded;
        /// An update cycle ended, whatever its kind or error.
        std::function<void()> cycleFinished;
    };

    virtual ~UpdateBackend() = default;

    /// Where the updater reports; set before start().
    virtual void setReports(Reports reports) = 0;
    /// Starts the updater; the error's text when it cannot start.
    virtual std::optional<QString> start() = 0;

    virtual bool automaticallyChecks() const = 0;
    virtual void setAutomaticallyChecks(bool on) = 0;
    virtual bool automaticallyDownloads() const = 0;
    virtual void setAutomaticallyDownloads(bool on) = 0;
    virtual std::optional<Date> lastCheck() const = 0;

    /// A check the user asked for, with the updater's own windows.
    virtual void checkForUpdates() = 0;
};

} // namespace tavrelo::app
