#pragma once
// The observable state behind the "open at login" switch: the status the
// system reports, whether that counts as on, and the text of the last failed
// change. Lives on the main thread; the service's calls run synchronously there.

#include "System/LoginItemService.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tavrelo {

class LoginItemModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrelo::LoginItemStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isOn READ isOn NOTIFY statusChanged)
    Q_PROPERTY(QString lastErrorDescription READ lastErrorDescriptionText NOTIFY lastErrorDescriptionChanged)

public:
    explicit LoginItemModel(std::shared_ptr<LoginItemService> service, QObject* parent = nullptr);

    LoginItemStatus status() const { return status_; }
    /// Registered counts as on even while the user still has to approve it.
    bool isOn() const { return status_ == LoginItemStatus::enabled || status_ == LoginItemStatus::requiresApproval; }
    const std::optional<std::string>& lastErrorDescription() const { return lastErrorDescription_; }

    /// Re-reads the status; observers hear of it only when it changed.
    void refresh();
    /// Registers or unregisters unless the switch already shows `wanted`. A
    /// refusal is shown through lastErrorDescription and logged, never thrown.
    void setEnabled(bool wanted);

Q_SIGNALS:
    void statusChanged();
    void lastErrorDescriptionChanged();

private:
    QString lastErrorDescriptionText() const;
    void setStatus(LoginItemStatus status);
    void setLastErrorDescription(std::optional<std::string> description);

    LoginItemStatus status_;
    std::optional<std::string> lastErrorDescription_;
    std::shared_ptr<LoginItemService> service_;
};

} // namespace tavrelo
