#pragma once
// Encoding a decoded image with libvips' own savers, to memory. libvips writes
// a file's final name in place, so nothing here touches a file: callers commit
// the bytes through the atomic writer.

#include "Foundation/Expected.h"
#include "ImageProcessing/ConversionError.h"
#include "ImageProcessing/ImageFormat.h"

#include <vips/vips8>

#include <optional>
#include <string>

namespace tavrelo {

/// The codec quality for a quality meant as 0...1: the clamped value times
/// 100, rounded half away from zero, limited to 1...100. libvips' savers take
/// 1...100 where the platform encoders took 0...1; this is the one mapping
/// between the two.
int vipsQuality(double quality);

/// The saver of the format, to memory, as libvips writes it (metadata fields of
/// the image included). Throws vips::VError.
std::string vipsSaveToBuffer(const vips::VImage& image, ImageFormat format, std::optional<int> quality);

/// Encodes with no source metadata: every metadata field but the colour
/// profile is removed first (withoutSourceMetadata), and the EXIF block
/// libvips' JPEG saver writes on its own is taken out again. `quality` (1...100) applies to the
/// formats that take one. Every libvips failure is `encodingFailed`.
Expected<std::string, ConversionError> encodeWithVips(const vips::VImage& image, ImageFormat format,
                                                      std::optional<int> quality);

/// The image with every metadata field removed but its colour profile: EXIF,
/// XMP and IPTC blocks, the single EXIF tags, PNG text chunks and whatever
/// else its loader recorded. Pixels and header stay.
vips::VImage withoutSourceMetadata(const vips::VImage& image);

} // namespace tavrelo
