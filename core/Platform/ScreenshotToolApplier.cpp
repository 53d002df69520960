#include "Platform/ScreenshotToolApplier.h"

#include "Logging/Log.h"

namespace tavrelo {

void NoOpScreenshotToolApplier::applyChangedSettings() {
    qCInfo(Log::app(),
           "Screenshot settings saved; no screenshot tool on this system reads them, so none was restarted");
}

} // namespace tavrelo
