#pragma once
// Small hostile image files written byte by byte: headers that promise huge
// frames, and animations with more frames than any real one has. Each costs
// a few bytes per frame to make, so a test can build 100,000 frames in
// milliseconds without any encoder walking them.

#include <cstdint>
#include <string>
#include <vector>

namespace tavrelo::test {

/// A GIF whose screen and single frame declare width × height, with two bytes
/// of LZW data: 29 bytes whatever the size.
std::string gifDeclaring(std::uint16_t width, std::uint16_t height);

/// An animated GIF of `frames` frames of 1 × 1 pixel on a width × height screen.
std::string animatedGif(int frames, std::uint16_t width = 1, std::uint16_t height = 1);

/// An animated lossless WebP of `frames` frames of 1 × 1 pixel on a width ×
/// height canvas.
std::string animatedWebP(int frames, int width = 1, int height = 1);

/// A little-endian TIFF of `pages` pages, each of width × height 8-bit grey pixels.
std::string multiPageTiff(int pages, std::uint16_t width = 1, std::uint16_t height = 1);

struct NamedFile {
    std::string name;
    std::string bytes;
};

/// An animation of `frames` frames on a width × height screen in each format
/// that has frames or pages: "<frames>.webp", "<frames>.gif", "<frames>.tif".
std::vector<NamedFile> framesInEachFormat(int frames, std::uint16_t width = 1, std::uint16_t height = 1);

} // namespace tavrelo::test
