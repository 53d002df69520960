#pragma once
// What the desktop says about the look it wants: a dark colour scheme, and
// whether animations should be left out. Qt 6.4 has no colour-scheme API, so
// both come from the desktop portal's settings over D-Bus
// (org.freedesktop.portal.Settings on org.freedesktop.portal.Desktop), read
// once at construction and then followed through SettingChanged.
//
// Without a session bus or a portal the desktop counts as light with
// animations on; that is logged once.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariant>


namespace tavrelo::app {

class DesktopSettings : public QObject {
    Q_OBJECT
public:
    /// Reads from the session bus.
    explicit DesktopSettings(QObject* parent = nullptr);
    /// Reads from the given bus (tests pass a private one).
    DesktopSettings(const QDBusConnection& bus, QObject* parent = nullptr);

    /// The portal's "color-scheme" is 1 (prefer dark).
    bool prefersDark() const { return prefersDark_; }
    /// GNOME's "enable-animations" is false.
    bool reducesMotion() const { return reducesMotion_; }

Q_SIGNALS:
    void prefersDarkChanged(bool dark);
    void reducesMotionChanged(bool reduce);

public Q_SLOTS:
    /// The portal's SettingChanged (QtDBus delivers signals only to public slots).
    void onSettingChanged(const QDBusMessage& message);

private:
    void read(const QString& nameSpace, const QString& key);
    void take(const QString& nameSpace, const QString& key, const QVariant& value);
    void reportUnavailable(const QString& why);

    QDBusConnection bus_;
    bool prefersDark_ = false;
    bool reducesMotion_ = false;
    bool reported_ = false;
};

} // namespace tavrelo::app
