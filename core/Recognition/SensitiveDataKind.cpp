/*
 * Maps each kind to its text name and back; the reverse lookup compares against the forward
 * switch, so a name is spelled in one place.
 */
#include "Recognition/SensitiveDataKind.h"

namespace tavrelo {

std::string_view rawValue(SensitiveDataKind kind) {
    switch (kind) {
    case SensitiveDataKind::email: return "email";
    case SensitiveDataKind::phone: return "phone";
    case SensitiveDataKind::card: return "card";
    case SensitiveDataKind::iban: return "iban";
    case SensitiveDataKind::secret: return "secret";
    case SensitiveDataKind::ipAddress: return "ipAddress";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

std::optional<SensitiveDataKind> sensitiveDataKindFromRaw(std::string_view raw) {
    for (SensitiveDataKind kind : allSensitiveDataKinds) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

} // namespace tavrelo
