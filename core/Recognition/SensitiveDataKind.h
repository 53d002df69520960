#pragma once
// The kinds of personal or secret data that can be blacked out automatically.

#include <array>
#include <optional>
#include <string_view>

namespace tavrelo {

enum class SensitiveDataKind { email, phone, card, iban, secret, ipAddress };

/// Every kind, in the order the editor's summary counts them.
inline constexpr std::array<SensitiveDataKind, 6> allSensitiveDataKinds = {
    SensitiveDataKind::email, SensitiveDataKind::phone,  SensitiveDataKind::card,
    SensitiveDataKind::iban,  SensitiveDataKind::secret, SensitiveDataKind::ipAddress,
};

/// The raw value: the case name ("email", "phone", "card", "iban", "secret", "ipAddress").
std::string_view rawValue(SensitiveDataKind kind);
/// The kind whose raw value is exactly `raw`; none for any other text.
std::optional<SensitiveDataKind> sensitiveDataKindFromRaw(std::string_view raw);

} // namespace tavrelo
