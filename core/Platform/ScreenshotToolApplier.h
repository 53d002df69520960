#pragma once
// Makes the screenshot tool pick up changed screenshot settings, or says in
// the log when it will. Called after the settings were written.
//
// Tavrelo writes the settings into the tool's own file (see
// ToolScreenshotPreferences); the tools read that file themselves, so nothing
// is restarted here: the log says whether the change applies to the tool's
// next capture or to its next start. Without a known tool the settings live in
// Tavrelo's own store, which no tool reads (NoOpScreenshotToolApplier).

#include <string>

namespace tavrelo {

class ScreenshotToolApplier {
public:
    virtual ~ScreenshotToolApplier() = default;
    virtual void applyChangedSettings() = 0;
};

/// Does nothing but log (category "app", info level).
class NoOpScreenshotToolApplier final : public ScreenshotToolApplier {
public:
    void applyChangedSettings() override;
};

/// Logs (category "app", info level) when the named tool sees the change.
class ToolSettingsApplier final : public ScreenshotToolApplier {
public:
    enum class Sees {
        atNextCapture, ///< the tool reads its file again before each capture
        atNextStart,   ///< the tool reads its file when it starts
        nothing,       ///< the tool saves to a fixed folder: nothing was changed
    };
    ToolSettingsApplier(std::string toolName, Sees sees);
    void applyChangedSettings() override;

private:
    std::string toolName_;
    Sees sees_;
};

} // namespace tavrelo
