#pragma once
// A point in time as seconds since 2001-01-01 00:00:00 UTC, held as a double.
// Dates travel through JSON to the last bit, so every conversion from file
// times goes through fromTimespec and nothing else.

#include <compare>
#include <ctime>
#include <optional>

namespace tavrelo {

struct Date {
    /// Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double unixEpochOffset = 978307200.0;

    double secondsSinceReferenceDate = 0;

    constexpr Date() = default;
    constexpr explicit Date(double seconds) : secondsSinceReferenceDate(seconds) {}

    static Date now();
    static Date fromTimespec(const struct timespec& ts);
    static Date fromUnixSeconds(double seconds) { return Date(seconds - unixEpochOffset); }

    double unixSeconds() const { return secondsSinceReferenceDate + unixEpochOffset; }
    Date addingSeconds(double seconds) const { return Date(secondsSinceReferenceDate + seconds); }
    /// Seconds from other to this date.
    double secondsSince(Date other) const { return secondsSinceReferenceDate - other.secondsSinceReferenceDate; }

    friend constexpr bool operator==(Date a, Date b) { return a.secondsSinceReferenceDate == b.secondsSinceReferenceDate; }
    friend constexpr std::partial_ordering operator<=>(Date a, Date b) {
        return a.secondsSinceReferenceDate <=> b.secondsSinceReferenceDate;
    }
};

} // namespace tavrelo
