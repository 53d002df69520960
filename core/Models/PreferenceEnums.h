#pragma once
// The four choices the preferences record holds. Each has its raw value (what
// the stored JSON holds), the list of its cases in order, and a default equal
// to its first case. Building one from a raw value is exact: case-sensitive
// texts, and for RecentTabLimit exactly 3, 5, 10, 15 or 20.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tavrelo {

/// How many recent captures the editor offers as tabs.
enum class RecentTabLimit : int { three = 3, five = 5, ten = 10, fifteen = 15, twenty = 20 };

/// What the Return key does in the editor.
enum class ReturnKeyAction { copyAndHide, copyOnly, doNothing };

/// What happens to the original file of a new screenshot.
enum class OriginalHandling { keepInPlace, copyToDestination, moveToDestination };

/// What the application does after a capture.
enum class CaptureAction { openEditor, floatingPreview, notification, none };

/// Cases in order with their raw texts; the first one is the default.
template <class E> struct RawValues;

template <> struct RawValues<ReturnKeyAction> {
    static constexpr std::array<std::pair<ReturnKeyAction, std::string_view>, 3> cases{{
        {ReturnKeyAction::copyAndHide, "copyAndHide"},
        {ReturnKeyAction::copyOnly, "copyOnly"},
        {ReturnKeyAction::doNothing, "doNothing"},
    }};
};

template <> struct RawValues<OriginalHandling> {
    static constexpr std::array<std::pair<OriginalHandling, std::string_view>, 3> cases{{
        {OriginalHandling::keepInPlace, "keepInPlace"},
        {OriginalHandling::copyToDestination, "copyToDestination"},
        {OriginalHandling::moveToDestination, "moveToDestination"},
    }};
};

template <> struct RawValues<CaptureAction> {
    static constexpr std::array<std::pair<CaptureAction, std::string_view>, 4> cases{{
        {CaptureAction::openEditor, "openEditor"},
        {CaptureAction::floatingPreview, "floatingPreview"},
        {CaptureAction::notification, "notification"},
        {CaptureAction::none, "none"},
    }};
};

template <class E> constexpr std::string_view rawValue(E value) {
    for (const auto& [e, raw] : RawValues<E>::cases)
        if (e == value) return raw;
    return {};
}

/// The case whose raw text is exactly `raw`, or nothing.
template <class E> constexpr std::optional<E> fromRawValue(std::string_view raw) {
    for (const auto& [e, text] : RawValues<E>::cases)
        if (text == raw) return e;
    return std::nullopt;
}

template <class E> constexpr auto allCases() {
    std::array<E, RawValues<E>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = RawValues<E>::cases[i].first;
    return out;
}

template <class E> constexpr E defaultCase() {
    return RawValues<E>::cases.front().first;
}

inline constexpr std::array<RecentTabLimit, 5> allRecentTabLimits{
    RecentTabLimit::three, RecentTabLimit::five, RecentTabLimit::ten, RecentTabLimit::fifteen, RecentTabLimit::twenty};

constexpr int rawValue(RecentTabLimit limit) {
    return static_cast<int>(limit);
}

/// Exactly 3, 5, 10, 15 or 20; any other number gives nothing.
constexpr std::optional<RecentTabLimit> recentTabLimitFromRawValue(std::int64_t raw) {
    for (RecentTabLimit limit : allRecentTabLimits)
        if (rawValue(limit) == raw) return limit;
    return std::nullopt;
}

/// The largest limit; the history never keeps fewer records than this.
inline constexpr int largestRecentTabLimit = static_cast<int>(RecentTabLimit::twenty);

} // namespace tavrelo
