#pragma once
// The application's environment over temporary XDG folders, with memory
// defaults, no notification service and fake system events.

#include "App/AppEnvironment.h"
#include "Capture/Notifications/NotificationCenter.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "support/AsyncTest.h"
#include "support/FakeSystemEvents.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <filesystem>
#include <memory>

namespace tavrelo::test {

class NoNotifications final : public app::NotificationCenter {
public:
    QCoro::Task<Expected<bool, QString>> isAvailable() override { co_return false; }
    QCoro::Task<Expected<quint32, QString>> post(const app::NotificationRequest&) override {
        co_return unexpected(QStringLiteral("none"));
    }
};

/// The application's environment over temporary XDG folders, with memory
/// defaults and no bus-backed services.
struct EnvironmentFixture {
    test::TempDir dir;
    test::ScopedEnvironment config{"XDG_CONFIG_HOME", dir.path() + "/config"};
    test::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", dir.path() + "/run"};
    std::unique_ptr<app::AppEnvironment> environment;

    EnvironmentFixture() { std::filesystem::create_directories(dir.path() + "/run"); }
    ~EnvironmentFixture() {
        if (environment) test::runUntilDone(environment->capture().shutdown());
    }

    app::AppEnvironment& make(AppStorageLocations storage) {
        environment = std::make_unique<app::AppEnvironment>(options(std::move(storage)));
        return *environment;
    }

    /// The environment's options over the temporary folders, for an owner that builds it.
    app::AppEnvironment::Options options(AppStorageLocations storage) {
        return app::AppEnvironment::Options{
            .storage = std::move(storage),
            .core = CoreServices(),
            .defaults = std::make_shared<MemoryDefaultsDomain>(),
            .screenshotDefaults = std::make_shared<MemoryDefaultsDomain>(),
            .loginItems = nullptr,
            .notificationCenter = std::make_unique<NoNotifications>(),
            .systemEvents = std::make_unique<test::FakeSystemEvents>(),
            .temporaryFiles = app::PrivateTemporaryFiles(dir.path() + "/run"),
        };
    }
};

} // namespace tavrelo::test
