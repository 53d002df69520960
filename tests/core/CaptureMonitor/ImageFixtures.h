#pragma once
// Small images encoded on the spot, for the validation and intake tests.

#include <string>

namespace tavrelo::test {

/// A noisy RGB image of the given size encoded by libvips for the file
/// suffix (".png", ".jpg", ".heic", ".avif", ".tif", ".gif", ".webp", ".ppm",
/// ".v", ...); empty when this libvips cannot write that format.
std::string encodedImage(const std::string& suffix, int width, int height);

} // namespace tavrelo::test
