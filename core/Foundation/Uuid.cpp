/*
 * Creates, reads, writes and hashes 16-byte identifiers, keeping the bytes in the order in which
 * the text shows them.
 */
#include "Foundation/Uuid.h"

#include <QUuid>

#include <cstring>

namespace tavrelo {

Uuid Uuid::random() {
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    Uuid u;
    std::memcpy(u.bytes.data(), raw.constData(), 16);
    return u;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid u;
    std::size_t byte = 0;
    // The hyphen positions leave groups of even length, so a digit pair never straddles a hyphen,
    // i + 1 stays within 35 and exactly 16 bytes are filled.
    for (std::size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        u.bytes[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return u;
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0xF]);
    }
    return out;
}

// Multiplying one half before the XOR keeps identifiers with two equal halves from all hashing to
// zero. The halves are read in the machine's byte order, so the value suits tables in memory, not
// storage.
std::size_t hashValue(const Uuid& uuid) {
    std::uint64_t a = 0, b = 0;
    std::memcpy(&a, uuid.bytes.data(), 8);
    std::memcpy(&b, uuid.bytes.data() + 8, 8);
    return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ULL));
}

} // namespace tavrelo
