#pragma once
// The continuous clock: elapsed time that keeps running while the computer
// sleeps, for deadlines and intervals. (Wall-clock moments are Date::now().)
// Components take a ContinuousClock& so tests can hand them a ManualClock.

#include <chrono>

namespace tavrelo {

class ContinuousClock {
public:
    virtual ~ContinuousClock() = default;
    /// Time since an arbitrary fixed origin; never decreases. Thread-safe.
    virtual std::chrono::nanoseconds now() const = 0;
};

/// The system's boot-time clock (CLOCK_BOOTTIME), which counts suspended time.
class BootClock final : public ContinuousClock {
public:
    std::chrono::nanoseconds now() const override;
};

} // namespace tavrelo
