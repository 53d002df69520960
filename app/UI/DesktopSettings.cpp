/*
 * Follows two desktop settings through the portal and turns each into a boolean with a change
 * signal. The constructor subscribes to changes and then starts one asynchronous read per setting.
 * Replies and change signals both end in take(), which unwraps the value and emits only on a real
 * change, so it does not matter which of them arrives first. Until an answer comes, both booleans
 * stay false.
 */
#include "UI/DesktopSettings.h"

#include "Logging/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace tavrelo::app {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal's Read answers a variant holding the setting's variant; signals
// carry one level. Peel every level there is.
QVariant unwrap(QVariant value) {
    // The limit keeps the loop finite; a value nested deeper than four levels comes back still
    // wrapped.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            // An argument that holds something other than a variant is left as it is.
            if (argument.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace

DesktopSettings::DesktopSettings(QObject* parent) : DesktopSettings(QDBusConnection::sessionBus(), parent) {}

DesktopSettings::DesktopSettings(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    if (!bus_.isConnected()) {
        reportUnavailable(QStringLiteral("no session bus"));
        return;
    }
    // A slot taking the message: QtDBus refuses to connect one taking QDBusVariant.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QDBusMessage)));
    // Read only after subscribing, so a change that falls between the two still arrives as a
    // signal.
    read(appearanceNamespace, colorSchemeKey);
    read(gnomeInterfaceNamespace, animationsKey);
}

void DesktopSettings::read(const QString& nameSpace, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << nameSpace << key;
    // The caller does not wait for this reply; a portal that stays silent for two seconds yields
    // an error. The watcher is a child of this object, so destroying the object also drops a
    // pending read.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariant> reply = *watcher;
        if (reply.isError()) {
            // A portal without this setting answers with an error too; only
            // the colour scheme's absence is worth a line.
            if (key == colorSchemeKey) reportUnavailable(reply.error().message());
            return;
        }
        take(nameSpace, key, reply.value());
    });
}

void DesktopSettings::onSettingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    // The signal carries namespace, key and value; a message of another length is dropped before
    // the indexing below.
    if (args.size() != 3) return;
    take(args[0].toString(), args[1].toString(), args[2]);
}

void DesktopSettings::take(const QString& nameSpace, const QString& key, const QVariant& raw) {
    const QVariant value = unwrap(raw);
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        // toUInt() gives 0 for what it cannot convert, so anything but 1 counts as light.
        const bool dark = value.toUInt() == 1;
        if (dark == prefersDark_) return;
        prefersDark_ = dark;
        Q_EMIT prefersDarkChanged(dark);
    } else if (nameSpace == gnomeInterfaceNamespace && key == animationsKey) {
        // Only a real boolean false reduces motion; a value of another type keeps animations on.
        const bool reduce = value.userType() == QMetaType::Bool && !value.toBool();
        if (reduce == reducesMotion_) return;
        reducesMotion_ = reduce;
        Q_EMIT reducesMotionChanged(reduce);
    }
}

void DesktopSettings::reportUnavailable(const QString& why) {
    // A missing bus and a failed colour scheme read share this flag.
    if (reported_) return;
    reported_ = true;
    qCInfo(Log::app()).noquote() << "No desktop colour scheme (" + why + "); using light";
}

} // namespace tavrelo::app
