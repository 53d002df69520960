/*
 * Asks the desktop's file manager over D-Bus to select files, and opens the first file's folder
 * when that cannot be done. Each request with at least one path ends in one `revealed` signal,
 * whichever way it went.
 */
#include "Platform/FileManager.h"

#include "Platform/UrlOpener.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

namespace tavrelo::app {

FileManager::FileManager(UrlOpener& opener, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), opener_(opener), bus_(bus) {}

FileManager::FileManager(UrlOpener& opener, QObject* parent)
    : FileManager(opener, QDBusConnection::sessionBus(), parent) {}

void FileManager::reveal(const QString& path) { reveal(QStringList{path}); }

void FileManager::reveal(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const QString path = paths.front();
    const QString folder = QFileInfo(path).absolutePath();
    // Holds copies of the path and folder, because it may run long after reveal has returned.
    auto fallback = [this, path, folder] {
        opener_.openUrl(QUrl::fromLocalFile(folder));
        Q_EMIT revealed(path, false);
    };
    // With no bus the signal is emitted before reveal returns; otherwise it comes later, from the
    // event loop.
    if (!bus_.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString& p : paths) uris << QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
    call << uris << QString();
    // Activating a file manager can take a moment; the main thread does not wait for it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 10000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path, fallback] {
        // The watcher is still emitting its signal here, so it must not be deleted directly.
        watcher->deleteLater();
        if (QDBusPendingReply<> reply = *watcher; reply.isError())
            fallback();
        else
            Q_EMIT revealed(path, true);
    });
}

} // namespace tavrelo::app
