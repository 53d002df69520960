/*
 * Splits a JPEG into its header segments and the untouched remainder from the start of scan, then
 * either rebuilds the file with other metadata or copies metadata out. Both public functions rely
 * on the same walk, which checks every length before using it and gives up on the first
 * inconsistency. The segments are views into the caller's bytes, so those must stay alive until
 * the results have been copied into strings.
 */
#include "ImageProcessing/JpegSegments.h"

#include <cstdint>
#include <vector>

namespace tavrelo::jpeg {

namespace {

constexpr unsigned char kApp0 = 0xE0, kApp1 = 0xE1, kApp13 = 0xED, kSos = 0xDA;
constexpr std::string_view kExifHeader{"Exif\0\0", 6};
constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
// The 16-bit length field counts its own two bytes, which leaves 65535 - 2 for the payload.
constexpr std::size_t kMaximumPayload = 65533;

struct Segment {
    unsigned char marker;
    std::string_view whole;   ///< marker, length and payload
    std::string_view payload; ///< after the length bytes
};

/// The header segments up to (not including) the start of scan; `rest` is the
/// scan marker onwards. Nothing when the walk runs off the bytes.
std::optional<std::vector<Segment>> headerSegments(std::string_view file, std::string_view& rest) {
    if (file.size() < 4 || static_cast<unsigned char>(file[0]) != 0xFF || static_cast<unsigned char>(file[1]) != 0xD8)
        return std::nullopt;
    std::vector<Segment> out;
    std::size_t pos = 2;
    while (true) {
        if (pos + 2 > file.size() || static_cast<unsigned char>(file[pos]) != 0xFF) return std::nullopt;
        // A marker may be preceded by extra 0xFF fill bytes. They are skipped to find the marker
        // code, but stay part of the segment's whole view because that starts at pos.
        std::size_t markerPos = pos + 1;
        while (markerPos < file.size() && static_cast<unsigned char>(file[markerPos]) == 0xFF) ++markerPos;
        if (markerPos >= file.size()) return std::nullopt;
        const auto marker = static_cast<unsigned char>(file[markerPos]);
        if (marker == kSos) {
            rest = file.substr(pos);
            return out;
        }
        if (markerPos + 3 > file.size()) return std::nullopt;
        const std::size_t length =
            (static_cast<unsigned char>(file[markerPos + 1]) << 8) | static_cast<unsigned char>(file[markerPos + 2]);
        // A length below 2 would make length - 2 wrap around in the payload view; exactly 2 is
        // valid and means an empty payload.
        if (length < 2 || markerPos + 1 + length > file.size()) return std::nullopt;
        out.push_back({marker, file.substr(pos, markerPos + 1 + length - pos), file.substr(markerPos + 3, length - 2)});
        pos = markerPos + 1 + length;
    }
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// APP1 is shared by several uses, so its payload prefix decides; an APP1 with neither prefix is
// kept, while APP13 goes whatever it holds.
bool isReplacedMetadata(const Segment& s) {
    return (s.marker == kApp1 && (startsWith(s.payload, kExifHeader) || startsWith(s.payload, kXmpHeader))) ||
           s.marker == kApp13;
}

void appendSegment(std::string& out, unsigned char marker, const std::optional<std::string>& payload) {
    if (!payload || payload->size() > kMaximumPayload) return;
    // For a 300-byte payload the length is 302, written as 0x01 then 0x2E.
    const std::size_t length = payload->size() + 2;
    out.push_back(static_cast<char>(0xFF));
    out.push_back(static_cast<char>(marker));
    out.push_back(static_cast<char>(length >> 8));
    out.push_back(static_cast<char>(length & 0xFF));
    out += *payload;
}

} // namespace

std::optional<std::string> withMetadataSegments(std::string_view file, const MetadataSegments& segments) {
    std::string_view rest;
    const auto header = headerSegments(file, rest);
    if (!header) return std::nullopt;
    std::string out(file.substr(0, 2));
    std::size_t i = 0;
    // Advancing i here keeps the loop below from copying the APP0 segment a second time. An APP0
    // that is not first gets no special place and is copied in its original order.
    if (!header->empty() && (*header)[0].marker == kApp0) out += (*header)[i++].whole;
    appendSegment(out, kApp1, segments.exif);
    appendSegment(out, kApp13, segments.iptc);
    for (; i < header->size(); ++i)
        if (!isReplacedMetadata((*header)[i])) out += (*header)[i].whole;
    out += rest;
    return out;
}

MetadataSegments readMetadataSegments(std::string_view file) {
    MetadataSegments found;
    std::string_view rest;
    const auto header = headerSegments(file, rest);
    if (!header) return found;
    for (const auto& s : *header) {
        if (!found.exif && s.marker == kApp1 && startsWith(s.payload, kExifHeader)) found.exif = std::string(s.payload);
        if (!found.iptc && s.marker == kApp13) found.iptc = std::string(s.payload);
    }
    return found;
}

} // namespace tavrelo::jpeg
