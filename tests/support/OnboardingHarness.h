/*
 * Assembles an onboarding view for a test and records what the view asks for. The constructor
 * settles whether updates are offered; make() then gathers the services from the harness's members
 * and builds the view on them. What comes back from the view can be read afterwards: chosen
 * actions in storedActions, calls of the finish callback in finished.
 */
#pragma once
// The first-run window over the real capture controller with a scripted
// intake (ControllerHarness), in-memory appearance, a fake login item and an
// update controller that is unavailable unless asked otherwise. For the
// onboarding tests and tavui's pictures.

#include "Platform/SystemSettingsPanes.h"
#include "Platform/Updates/UpdateController.h"
#include "System/LoginItemModel.h"
#include "UI/Appearance.h"
#include "Onboarding/OnboardingView.h"

#include "support/CaptureControllerHarness.h"
#include "support/FakeLoginItemService.h"
#include "support/FakeUpdateBackend.h"

#include <memory>

namespace tavrelo::test {

struct OnboardingHarness {
    ControllerHarness capture;
    MemoryDefaultsDomain appearanceDomain;
    app::Appearance appearance{appearanceDomain, nullptr};
    std::shared_ptr<FakeUpdateBackend> updateBackend = std::make_shared<FakeUpdateBackend>();
    // Filled by the constructor from updateBackend, which must stay declared above it because
    // members are initialised in declaration order.
    std::unique_ptr<app::UpdateController> updates;
    std::shared_ptr<FakeLoginItemService> loginService = std::make_shared<FakeLoginItemService>();
    LoginItemModel loginItem{loginService};
    // Takes its opener and home folder from capture, so capture has to be declared earlier.
    app::SystemSettingsPanes panes{capture.opener, QString::fromStdString(capture.home + "/.config/autostart")};
    std::vector<CaptureAction> storedActions;
    int finished = 0;
    std::unique_ptr<app::OnboardingView> view;

    /// `updatesOffered`: a backend with a key, so the controller is idle.
    explicit OnboardingHarness(bool updatesOffered = false)
        : updates(std::make_unique<app::UpdateController>(
              updatesOffered ? std::static_pointer_cast<app::UpdateBackend>(updateBackend) : nullptr,
              updatesOffered ? QStringLiteral("test-key") : QString())) {}

    // The view goes first, while the controller and models it was built on still exist.
    ~OnboardingHarness() { view.reset(); }

    // Static, with all it needs passed in: a coroutine copies its parameters into its own frame,
    // while captures of a coroutine lambda stay in the lambda object.
    static QCoro::Task<bool> store(PreferencesModel* model, std::vector<CaptureAction>* stored,
                                   CaptureAction action) {
        stored->push_back(action);
        model->update([action](AppPreferences& p) { p.captureAction = action; });
        co_return true;
    }

    // A second call replaces the view but keeps the controller, the stored actions and the finish
    // count.
    app::OnboardingView& make(QWidget* parent = nullptr) {
        // A test may make the controller itself beforehand; it is then used as it is.
        if (!capture.controller) capture.make();
        app::OnboardingServices services{
            .preferences = capture.preferences,
            .capture = *capture.controller,
            .updates = *updates,
            .loginItem = loginItem,
            .panes = panes,
            .dialogs = capture.dialogs,
            .appearance = appearance,
            .setCaptureAction = [this](CaptureAction action) {
                return store(&capture.preferences, &storedActions, action);
            },
            .updateHost = QStringLiteral("updates.example"),
        };
        view = std::make_unique<app::OnboardingView>(std::move(services), [this] { ++finished; }, parent);
        return *view;
    }
};

} // namespace tavrelo::test
