#pragma once
// Makes the screenshot tool pick up changed screenshot settings. Called after
// the settings of the "com.apple.screencapture" domain were written.
//
// No screenshot tool on Linux reads that domain (it is Tavrelo's own
// emulation, see SystemScreenshotPreferences), so the only implementation here
// is NoOpScreenshotToolApplier: it changes nothing and only logs that nothing
// was applied. Adapters for particular desktops' screenshot tools are out of
// scope; one would implement this interface.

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

} // namespace tavrelo
