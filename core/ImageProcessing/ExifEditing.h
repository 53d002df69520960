#pragma once
// The EXIF block a converted image carries when its metadata is preserved:
// the source's block, minus what no longer describes the output.

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

/// From a source EXIF block (APP1 payload, "Exif\0\0" first) the block for a
/// converted image: the pixel dimensions (0xA002, 0xA003) and the maker note
/// removed, since they describe the source; the thumbnail directory removed,
/// since it shows the source unrotated; the orientation (0x0112) set to 1,
/// since the pixels are upright now. The main, Exif, GPS and interoperability
/// entries stay. Nothing when the block cannot be read.
std::optional<std::string> exifForConvertedImage(std::string_view sourceExif);

} // namespace tavrelo
