#pragma once
// Hashing of records: every field that equality compares, in field order. Equal
// values must hash alike; that is the only contract.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrelo {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

/// -0 and +0 are equal, so they hash alike.
inline std::size_t hashDouble(double v) { return std::hash<double>{}(v == 0 ? 0.0 : v); }

template <class T>
std::size_t hashOf(const T& v) {
    if constexpr (std::is_same_v<T, double>) return hashDouble(v);
    else if constexpr (requires { hashValue(v); }) return hashValue(v);
    else return std::hash<T>{}(v);
}

template <class T>
void hashField(std::size_t& seed, const T& v) {
    hashCombine(seed, hashOf(v));
}

/// Presence first, then the value.
template <class T>
void hashField(std::size_t& seed, const std::optional<T>& v) {
    hashCombine(seed, v.has_value() ? 1 : 0);
    if (v) hashCombine(seed, hashOf(*v));
}

template <class... Fields>
std::size_t hashFields(const Fields&... fields) {
    std::size_t seed = 0;
    (hashField(seed, fields), ...);
    return seed;
}

} // namespace tavrelo
