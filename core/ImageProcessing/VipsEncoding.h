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

/// Encodes with no source metadata: the EXIF, XMP and IPTC fields are removed
/// first, and the EXIF block libvips' JPEG saver writes on its own is taken
/// out again; the colour profile stays. `quality` (1...100) applies to the
/// formats that take one. Every libvips failure is `encodingFailed`.
Expected<std::string, ConversionError> encodeWithVips(const vips::VImage& image, ImageFormat format,
                                                      std::optional<int> quality);

/// The image with its EXIF, XMP and IPTC fields removed (ICC kept).
vips::VImage withoutSourceMetadata(const vips::VImage& image);

} // namespace tavrelo
