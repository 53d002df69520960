#pragma once
// What the Screenshots page's views need around the real capture controller
// of ControllerHarness: the settings panes over the harness's URL opener
// (the notification settings found or not, as the test says), and the
// capture-action setter over held notification answers. Shared by the views'
// tests and tavui.

#include "App/CaptureResponse.h"
#include "Platform/SystemSettingsPanes.h"
#include "Settings/Capture/CaptureActionPicker.h"
#include "support/CaptureControllerHarness.h"
#include "support/FakeClipboard.h"
#include "support/HeldAnswers.h"

#include <vector>

namespace tavrelo::test {

struct ScreenshotsPageWorld : ControllerHarness {
    HeldAnswers<bool> authorization;
    app::CaptureActionSetter setter{app::CaptureActionSetter::Actions{
        .requestAuthorization = [this] { return authorization.wait(); },
        .store = [this](CaptureAction a) { preferences.update([a](AppPreferences& p) { p.captureAction = a; }); },
    }};
    app::SystemSettingsPanes panes{opener, QString::fromStdString(dir.path() + "/autostart")};
    /// Where the page's Copy of the watched folder goes.
    FakeClipboard clipboard;
    bool notificationSettingsFound = true;
    std::vector<QStringList> startedCommands;

    ScreenshotsPageWorld() {
        panes.findCommand = [this](const std::vector<QStringList>& commands) -> std::optional<QStringList> {
            if (!notificationSettingsFound) return std::nullopt;
            return commands.front();
        };
        panes.start = [this](const QStringList& command) {
            startedCommands.push_back(command);
            return true;
        };
    }

    app::CaptureActionPicker::Setter setCaptureAction() {
        return [this](CaptureAction action) { return setter.set(action); };
    }
};

} // namespace tavrelo::test
