#pragma once
// A stand-in for the desktop's file manager: owns org.freedesktop.FileManager1
// on a connection of its own to the session bus of dbus-run-session, so the
// real client code talks to it over the bus, and records each ShowItems call.
//
//   test::FakeFileManager service;
//   ASSERT_TRUE(service.start());
//   ... reveal through app::FileManager ...
//   ASSERT_TRUE(test::runUntil([&] { return service.calls == 1; }));

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavrelo::test {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FakeFileManager();
    ~FakeFileManager() override;

    /// Registers the object and takes the service name; false when the bus
    /// or the name cannot be had.
    bool start();

    std::vector<QStringList> requests; ///< the URIs of each call, in order
    QStringList shown;                 ///< every URI asked for, in order
    QString startupId = "unset";       ///< the last call's
    int calls = 0;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId);

private:
    QString connectionName_;
    QDBusConnection bus_;
    bool started_ = false;
};

} // namespace tavrelo::test
