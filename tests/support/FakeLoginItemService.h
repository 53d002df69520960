#pragma once
// A login-item service for tests: it reports a scripted status, fails its next
// change on request with the system's wording, and counts every call.

#include "System/LoginItemService.h"

#include <optional>

namespace tavrelo::test {

/// Reports a scripted status and records every change it is asked for.
class FakeLoginItemService : public LoginItemService {
public:
    LoginItemStatus current = LoginItemStatus::disabled;
    std::optional<LoginItemError> nextFailure;
    /// Status the system reports after a successful change.
    std::optional<LoginItemStatus> afterRegister = LoginItemStatus::enabled;
    std::optional<LoginItemStatus> afterUnregister = LoginItemStatus::disabled;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int statusCalls = 0;

    LoginItemStatus status() override {
        ++statusCalls;
        return current;
    }
    Expected<void, LoginItemError> registerItem() override {
        ++registerCalls;
        return change(afterRegister);
    }
    Expected<void, LoginItemError> unregisterItem() override {
        ++unregisterCalls;
        return change(afterUnregister);
    }

private:
    Expected<void, LoginItemError> change(std::optional<LoginItemStatus> after) {
        if (nextFailure) {
            auto failure = *nextFailure;
            nextFailure.reset();
            return unexpected(failure);
        }
        if (after) current = *after;
        return {};
    }
};

} // namespace tavrelo::test
