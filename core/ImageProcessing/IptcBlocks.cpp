/*
 * Walks a Photoshop resource block to pull out its IPTC data, and builds such a block around bare
 * records. Both directions share the constants and the big-endian helpers below, so a block built
 * here from non-empty records reads back as the same bytes. Results are copies that do not depend
 * on the caller's buffer.
 */
#include "ImageProcessing/IptcBlocks.h"

#include <cstdint>

namespace tavrelo::iptc {

namespace {

constexpr std::string_view kPhotoshopHeader{"Photoshop 3.0\0", 14};
constexpr std::string_view kResourceSignature{"8BIM", 4};
constexpr std::uint16_t kIptcResource = 0x0404;
constexpr char kRecordMarker = 0x1C;

std::uint32_t bigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

void putBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

std::optional<std::string> records(std::string_view block) {
    if (!block.empty() && block.front() == kRecordMarker) return std::string(block);
    if (block.substr(0, kPhotoshopHeader.size()) != kPhotoshopHeader) return std::nullopt;
    std::size_t pos = kPhotoshopHeader.size();
    // Each resource: signature, id, a name padded to an even length (its
    // length byte included), the data size, the data padded to an even length.
    while (pos + 4 + 2 + 1 <= block.size()) {
        if (block.substr(pos, 4) != kResourceSignature) return std::nullopt;
        const auto id = static_cast<std::uint16_t>(bigEndian(block.substr(pos + 4, 2)));
        // The length byte counts towards the padding: a 4-character name takes 1 + 4 = 5 bytes,
        // padded to 6, and an empty name takes 2.
        std::size_t nameLength = 1 + static_cast<unsigned char>(block[pos + 6]);
        nameLength += nameLength % 2;
        const std::size_t sizeAt = pos + 6 + nameLength;
        if (sizeAt + 4 > block.size()) return std::nullopt;
        const std::size_t size = bigEndian(block.substr(sizeAt, 4));
        const std::size_t dataAt = sizeAt + 4;
        // The check above guarantees dataAt is within the block, so this subtraction cannot wrap
        // around.
        if (size > block.size() - dataAt) return std::nullopt;
        if (id == kIptcResource)
            return size > 0 ? std::optional<std::string>(block.substr(dataAt, size)) : std::nullopt;
        // If the final pad byte is absent, pos lands one past the end; the loop condition then
        // stops before any substr call could throw.
        pos = dataAt + size + size % 2;
    }
    return std::nullopt;
}

std::string photoshopBlock(std::string_view records) {
    std::string out(kPhotoshopHeader);
    out += kResourceSignature;
    putBigEndian(out, kIptcResource, 2);
    out.append(2, '\0'); // empty name, padded to an even length
    putBigEndian(out, static_cast<std::uint32_t>(records.size()), 4);
    out += records;
    if (records.size() % 2) out.push_back('\0');
    return out;
}

} // namespace tavrelo::iptc
