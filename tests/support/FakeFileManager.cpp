/*
 * Exports an object on the session bus under the file manager's service name. Clients can find it
 * by that name once start() has returned true; ShowItems() then updates the public count and lists
 * that a test polls.
 */
#include "support/FakeFileManager.h"

#include <atomic>

namespace tavrelo::test {

namespace {
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// connectToBus() hands back the existing connection for a name already in use, so each instance
// needs its own number.
QString nextFileManagerConnection() {
    static std::atomic<int> next{0};
    return QStringLiteral("fake-file-manager-%1").arg(next++);
}
} // namespace

FakeFileManager::FakeFileManager()
    : connectionName_(nextFileManagerConnection()),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {}

FakeFileManager::~FakeFileManager() {
    if (started_) {
        bus_.unregisterService(fileManagerService);
        bus_.unregisterObject(fileManagerPath);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeFileManager::start() {
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(fileManagerPath, this, QDBusConnection::ExportAllSlots)) return false;
    // The object goes up before the name, so a client that sees the name finds it. A refused name
    // takes the object down again.
    if (!bus_.registerService(fileManagerService)) {
        bus_.unregisterObject(fileManagerPath);
        return false;
    }
    started_ = true;
    return true;
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString& startupId) {
    ++calls;
    requests.push_back(uris);
    shown << uris;
    this->startupId = startupId;
}

} // namespace tavrelo::test
