#pragma once
// 128-bit identifiers: written as 36 upper-case characters, read in either case.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    /// A new random (version 4) identifier.
    static Uuid random();
    /// Strict: exactly 8-4-4-4-12 hexadecimal digits in either case; no braces, no prefix.
    static std::optional<Uuid> parse(std::string_view text);

    /// 36 characters, upper-case hexadecimal with hyphens.
    std::string toString() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

std::size_t hashValue(const Uuid& uuid);

} // namespace tavrelo

template <>
struct std::hash<tavrelo::Uuid> {
    std::size_t operator()(const tavrelo::Uuid& u) const noexcept { return tavrelo::hashValue(u); }
};
