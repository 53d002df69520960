#pragma once
// Small image files made in the test: colour profiles, EXIF and IPTC blocks,
// and files whose header promises more than they hold.

#include <vips/vips8>

#include <cstdint>
#include <string>
#include <vector>

namespace tavrelo::test {

/// An ICC profile: sRGB, or Display P3 primaries with the sRGB tone curve (lcms2).
std::string srgbProfile();
std::string displayP3Profile();

/// The bytes of a small PNG in one colour that decodes in full, as a
/// screenshot tool would save it.
std::string plainPngBytes(int width = 64, int height = 48);

/// A PNG with a real header of the given size and a few bytes of pixel data:
/// tiny on disk, impossible to decode in full. Returns its path.
std::string pngDeclaring(const std::string& path, std::uint32_t width, std::uint32_t height);

/// The PNG with an uncompressed text chunk (tEXt) right after its header, as
/// screenshot tools store a title or a comment.
std::string pngWithTextChunk(const std::string& png, const std::string& keyword, const std::string& text);

/// The PNG with `chunks` compressed text chunks (zTXt) right after its
/// header, each inflating to a text of `inflatedBytes` letters: 200 of 8 MB
/// take 1.7 MB.
std::string pngWithCompressedText(const std::string& png, int chunks, std::size_t inflatedBytes);

/// An EXIF block ("Exif\0\0" first) with orientation, pixel dimensions, a
/// camera make and a GPS latitude.
std::string exifBlock(int orientation, int pixelWidth, int pixelHeight);

/// An EXIF block ("Exif\0\0" first) with a resolution of 72 × 72 in `unit`
/// (1 none, 2 inch, 3 centimetre; anything else is unknown to readers).
std::string exifResolution(int unit);

/// An APP13 payload holding one IPTC caption record.
std::string iptcBlock(const std::string& caption);

/// A 2 × 2 grey RGB TIFF carrying `iptcRecords` as its IPTC tag (bare
/// records, as TIFF keeps them), written byte by byte: libvips' own TIFF
/// saver does not store that tag whole. Returns its path.
std::string tiffWithIptc(const std::string& path, const std::string& iptcRecords);

/// Solid colour image (sRGB, 8-bit), `bands` 3 or 4.
vips::VImage solid(int width, int height, const std::vector<double>& pixel);

/// The pixel at (x, y) as doubles.
std::vector<double> pixelAt(const vips::VImage& image, int x, int y);

} // namespace tavrelo::test
