#pragma once
// The IPTC records a converted image carries when its metadata is preserved.
//
// The records travel in a different container per file format: a JPEG keeps
// them in an APP13 segment as one resource of a Photoshop resource block
// ("Photoshop 3.0\0", then "8BIM" resources; IPTC is resource 0x0404), a TIFF
// keeps the bare records (each beginning with the tag marker 0x1C) in a tag of
// its own. libvips hands each form on as it found it, so a JPEG's block
// written into a TIFF (or the reverse) would be metadata no reader
// understands. Conversion therefore takes the bare records out of whichever
// form the source held and wraps them for the output.

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo::iptc {

/// The bare IPTC records of a block in either form: the data of resource
/// 0x0404 of a Photoshop resource block, or the block itself when it already
/// begins with a record. Nothing when there are none or the block cannot be
/// walked. Other Photoshop resources (resolution, an old thumbnail, ...)
/// describe the source and are not kept.
std::optional<std::string> records(std::string_view block);

/// The records as a JPEG APP13 payload: a Photoshop resource block holding one
/// IPTC resource (0x0404) with an empty name.
std::string photoshopBlock(std::string_view records);

} // namespace tavrelo::iptc
