#pragma once
// What the settings tests share: a preferences model over a memory domain
// (its writes counted), and the light theme.

#include "Platform/Updates/UpdateController.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "Preferences/PreferencesStore.h"
#include "UI/Theme.h"
#include "support/FakeUpdateBackend.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

namespace tavrelo::test {

struct MemoryPreferences {
    std::shared_ptr<MemoryDefaultsDomain> domain = std::make_shared<MemoryDefaultsDomain>();
    PreferencesModel model{std::make_shared<UserDefaultsPreferencesStore>(domain)};

    /// Sets the record without writing (the start of a case).
    void start(const std::function<void(AppPreferences&)>& change) {
        AppPreferences p = model.preferences();
        change(p);
        model.setPreferences(p);
    }
    int writes() const { return domain->writeCount(); }
    /// The record as stored, read back through a fresh store.
    AppPreferences stored() const { return UserDefaultsPreferencesStore(domain).load(); }
};

/// An update controller over a fake updater, whose state a test may set.
class TestUpdates final : public app::UpdateController {
public:
    using UpdateController::setState;
    /// `available`: the updater starts (idle); else the controller stays unavailable.
    static std::unique_ptr<TestUpdates> make(const std::shared_ptr<FakeUpdateBackend>& backend, bool available) {
        return std::unique_ptr<TestUpdates>(
            new TestUpdates(available ? backend : nullptr, available ? QStringLiteral("key") : QString()));
    }

private:
    using UpdateController::UpdateController;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::Theme::setCurrentScheme(app::ColorScheme::light);
        QApplication::setPalette(app::Theme::palette(app::ColorScheme::light));
    }
};

} // namespace tavrelo::test
