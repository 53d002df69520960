#include "App/Startup.h"

#include "Logging/Log.h"

namespace tavrelo::app {

int runStartup() {
    Log::installHandler();
    qCInfo(Log::app()) << "Tavrelo" << TAVRELO_VERSION << "started";
    return 0;
}

} // namespace tavrelo::app
