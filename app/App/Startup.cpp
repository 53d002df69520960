#include "App/Startup.h"

#include "Logging/Log.h"
#include "Persistence/AppStorageLocations.h"

#include <unistd.h>

namespace tavrelo::app {

AppStorageLocations prepareStorage() {
    auto standard = AppStorageLocations::standard();
    if (standard && standard->createDirectories()) return *standard;
    // Application Support is unusable: fall back to a folder private to this
    // user. A second failure is ignored; the stores then report their own errors.
    auto fallback = AppStorageLocations::privateFallback();
    if (!fallback) {
        qCCritical(Log::app()) << "No usable storage folder:" << fallback.error().message().c_str();
        return AppStorageLocations(AppStorageLocations::privateFallbackRoot(nullptr, ::getuid()));
    }
    (void)fallback->createDirectories();
    return *fallback;
}

int runStartup() {
    Log::installHandler();
    const AppStorageLocations storage = prepareStorage();
    qCInfo(Log::app()) << "Tavrelo" << TAVRELO_VERSION << "started; storage in" << storage.root().c_str();
    return 0;
}

} // namespace tavrelo::app
