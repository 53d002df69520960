#include "App/Startup.h"

#include "Capture/Notifications/CaptureNotifier.h"
#include "Editor/EditorModel.h"
#include "Logging/Log.h"

namespace tavrelo::app {

std::optional<AppStorageLocations> prepareStorage(const std::vector<std::string>& fallbackCandidates) {
    auto standard = AppStorageLocations::standard();
    if (standard && standard->createDirectories()) return *standard;
    qCCritical(Log::app(), "Application Support unavailable; using a temporary directory");
    // Application Support is unusable: fall back to a folder private to this
    // user. A candidate that is not ours is passed over, never written into.
    auto fallback =
        AppStorageLocations::privateFallback(fallbackCandidates, [](const std::string& path, std::error_code error) {
            qCCritical(Log::app()) << "Storage folder refused:" << path.c_str() << "-" << error.message().c_str();
        });
    if (!fallback) {
        qCCritical(Log::app(), "No usable storage folder; Tavrelo cannot run");
        return std::nullopt;
    }
    // The folders inside a root of our own; a failure here is ignored, and the
    // stores then report their own errors.
    (void)fallback->createDirectories();
    return *fallback;
}

int sweepTemporaryFiles(const PrivateTemporaryFiles& files) {
    return CaptureNotifier::sweepLeftoverThumbnails(files) +
           files.sweep(EditorModel::dragFolderPrefix, EditorModel::dragFolderLifetime);
}

int runStartup(const std::vector<std::string>& fallbackCandidates) {
    Log::installHandler();
    const auto storage = prepareStorage(fallbackCandidates);
    if (!storage) return 1;
    qCInfo(Log::app()) << "Tavrelo" << TAVRELO_VERSION << "started; storage in" << storage->root().c_str();
    return 0;
}

} // namespace tavrelo::app
