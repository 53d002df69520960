#pragma once
// Where notifications are posted: the desktop's notification service behind
// a small interface (FreedesktopNotificationCenter is the real one; tests
// drive the real one against a fake service on a private bus).
//
// There is no permission model: a center is available when its service is
// there. A posted notification gets an id from the service; a click on it
// comes back as actionInvoked(id, key), its end as closed(id, reason). Ids
// belong to the service and are shared with every other application.

#include "Foundation/Expected.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tavrelo::app {

/// One notification, as the freedesktop Notify call takes it.
struct NotificationRequest {
    QString appName;
    quint32 replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    /// Pairs of action key and label ("default" is a click on the notification).
    QStringList actions;
    QVariantMap hints;
    /// Milliseconds; -1 leaves it to the service.
    qint32 expireTimeout = -1;
};

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Whether notifications can be shown; the error's text when asking failed.
    virtual QCoro::Task<Expected<bool, QString>> isAvailable() = 0;
    /// The notification's id, or the error's text.
    virtual QCoro::Task<Expected<quint32, QString>> post(const NotificationRequest& request) = 0;

Q_SIGNALS:
    void actionInvoked(quint32 id, const QString& key);
    void closed(quint32 id, quint32 reason);
};

} // namespace tavrelo::app
