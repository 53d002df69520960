#pragma once
// An updater for tests: flags and last check set by the test, every call
// counted, and the reports the controller installed reachable.

#include "Platform/Updates/UpdateBackend.h"

namespace tavrelo::test {

class FakeUpdateBackend final : public app::UpdateBackend {
public:
    std::optional<QString> startError;
    bool checks = false;
    bool downloads = false;
    std::optional<Date> checked;
    mutable int calls = 0; ///< every call but setReports()
    mutable int downloadFlagReads = 0;
    int userChecks = 0;
    Reports reports;

    void setReports(Reports r) override { reports = std::move(r); }
    std::optional<QString> start() override {
        ++calls;
        return startError;
    }
    bool automaticallyChecks() const override {
        ++calls;
        return checks;
    }
    void setAutomaticallyChecks(bool on) override {
        ++calls;
        checks = on;
    }
    bool automaticallyDownloads() const override {
        ++calls;
        ++downloadFlagReads;
        return downloads;
    }
    void setAutomaticallyDownloads(bool on) override {
        ++calls;
        downloads = on;
    }
    std::optional<Date> lastCheck() const override {
        ++calls;
        return checked;
    }
    void checkForUpdates() override {
        ++calls;
        ++userChecks;
    }
};

} // namespace tavrelo::test
