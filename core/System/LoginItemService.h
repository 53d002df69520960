#pragma once
// What the core sees of the operating system's login-item registration: a
// status and two changes. The application builds the real service at launch
// and hands it to LoginItemModel; tests hand it a fake.

#include "Foundation/Expected.h"

#include <string>

namespace tavrelo {

enum class LoginItemStatus {
    enabled,          ///< registered and allowed
    disabled,         ///< not registered
    requiresApproval, ///< registered, but the user has to allow it in the system settings
    unavailable,      ///< the system reports any other state
};

/// A refused registration change, carrying the system's own wording.
struct LoginItemError {
    std::string wording; ///< the system's own
    std::string message() const { return wording; }
    friend bool operator==(const LoginItemError&, const LoginItemError&) = default;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;
    /// Never fails: anything the service cannot make sense of is `unavailable`.
    virtual LoginItemStatus status() = 0;
    /// Registers the application to open at login. (`register` is a reserved word in C++.)
    virtual Expected<void, LoginItemError> registerItem() = 0;
    /// Removes that registration; an application that is not registered is fine.
    virtual Expected<void, LoginItemError> unregisterItem() = 0;
};

} // namespace tavrelo
