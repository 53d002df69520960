/*
 * Assembles the settings window from four pages, giving each the models it works on and, for two
 * of them, a callback for when the page is shown.
 */
#include "App/SettingsWindow.h"

#include "App/AppEnvironment.h"
#include "Settings/AboutSettingsView.h"
#include "Settings/Capture/CaptureSettingsView.h"
#include "Settings/EditorSettingsView.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/SettingsView.h"
#include "UI/Wording.h"

namespace tavrelo::app {

SettingsView* makeSettingsWindow(AppEnvironment& environment) {
    // Made without a parent, so the caller has to take charge of its lifetime.
    auto* window = new SettingsView;
    auto* general = new GeneralSettingsView(environment.preferences(), environment.loginItem(),
                                            environment.activationPolicy(), environment.updates(),
                                            environment.settingsPanes());
    // The callback keeps a raw pointer to the page and may run only while the page lives.
    window->addPage(general, Wording::text("General"), QStringLiteral("gearshape"), [general] { general->shown(); });
    // The page gets a function for changing the capture action and receives its result; the lambda
    // refers to environment, which must therefore outlive the page.
    auto* screenshots = new CaptureSettingsView(
        environment.capture(), environment.preferences(),
        [&environment](CaptureAction action) { return environment.setCaptureAction(action); },
        environment.settingsPanes(), environment.clipboard(), environment.screenshotSettingsInMemory());
    window->addPage(screenshots, Wording::text("Screenshots"), QStringLiteral("camera.viewfinder"),
                    [screenshots] { screenshots->comesOnScreen(); });
    window->addPage(new EditorSettingsView(environment.preferences()), Wording::text("Editor"),
                    QStringLiteral("pencil.and.outline"));
    window->addPage(new AboutSettingsView, Wording::text("About"), QStringLiteral("info.circle"));
    return window;
}

} // namespace tavrelo::app
