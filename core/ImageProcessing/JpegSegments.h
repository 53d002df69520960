#pragma once
// The metadata segments of an encoded JPEG file. libvips' JPEG saver always
// writes an EXIF block of its own (describing the pixel dimensions), so the
// engine replaces what the saver wrote by exactly the metadata it chose.

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo::jpeg {

struct MetadataSegments {
    std::optional<std::string> exif; ///< APP1 payload, beginning with "Exif\0\0"
    std::optional<std::string> iptc; ///< APP13 payload, beginning with "Photoshop 3.0\0"
};

/// The file with every EXIF and XMP APP1 and every APP13 segment removed and
/// the given segments put right after the start marker (after a JFIF APP0
/// segment when there is one). Other segments (the ICC profile among them) and
/// the image data stay byte for byte. Nothing when the bytes are not a JPEG
/// whose header segments can be walked; a segment too long for a JPEG
/// segment is left out.
std::optional<std::string> withMetadataSegments(std::string_view file, const MetadataSegments& segments);

/// The payloads of the EXIF APP1 and APP13 segments of a JPEG file (the first
/// of each), for reading metadata back.
MetadataSegments readMetadataSegments(std::string_view file);

} // namespace tavrelo::jpeg
