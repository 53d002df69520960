#pragma once
// Where the user's test capture stands: not begun, waiting for a screenshot,
// passed with the captured file's name, or out of time.

#include <string>
#include <utility>

namespace tavrelo::app {

struct TestCaptureState {
    enum class Kind { succeeded, idle, waiting, timedOut };

    Kind kind = Kind::idle;
    std::string fileName; ///< only for succeeded

    static TestCaptureState succeeded(std::string fileName) { return {Kind::succeeded, std::move(fileName)}; }
    static TestCaptureState idle() { return {Kind::idle, {}}; }
    static TestCaptureState waiting() { return {Kind::waiting, {}}; }
    static TestCaptureState timedOut() { return {Kind::timedOut, {}}; }

    bool is(Kind k) const { return kind == k; }
    friend bool operator==(const TestCaptureState&, const TestCaptureState&) = default;
};

} // namespace tavrelo::app
