#pragma once
// Sets or removes an environment variable for the life of the object and puts
// the old value back afterwards. setenv is not thread-safe: use it only while
// the test runs no other threads.

#include <cstdlib>
#include <optional>
#include <string>

namespace tavrelo::test {

class ScopedEnvironment {
public:
    /// `value` nothing removes the variable.
    ScopedEnvironment(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) previous_ = old;
        if (value) ::setenv(name_.c_str(), value->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ~ScopedEnvironment() {
        if (previous_) ::setenv(name_.c_str(), previous_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace tavrelo::test
