/*
 * Writes one log line telling when, or whether, saved screenshot settings take effect; no process
 * is started, stopped or signalled.
 */
#include "Platform/ScreenshotToolApplier.h"

#include "Logging/Log.h"

namespace tavrelo {

void NoOpScreenshotToolApplier::applyChangedSettings() {
    qCInfo(Log::app(),
           "Screenshot settings saved; no screenshot tool on this system reads them, so none was restarted");
}

ToolSettingsApplier::ToolSettingsApplier(std::string toolName, Sees sees) : toolName_(std::move(toolName)), sees_(sees) {}

void ToolSettingsApplier::applyChangedSettings() {
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when Sees gains a value.
    switch (sees_) {
    case Sees::atNextCapture:
        qCInfo(Log::app(), "Screenshot settings saved in %s's settings; it uses them from its next screenshot",
               toolName_.c_str());
        break;
    case Sees::atNextStart:
        qCInfo(Log::app(), "Screenshot settings saved in %s's settings; it uses them from its next start",
               toolName_.c_str());
        break;
    case Sees::nothing:
        qCInfo(Log::app(), "%s saves screenshots to a fixed folder; nothing was changed", toolName_.c_str());
        break;
    }
}

} // namespace tavrelo
