#pragma once
// Counting the frames of an animation (WebP, GIF) or the pages of a TIFF from
// the container's structure alone, without decoding or decompressing any.
//
// Only the first frame is ever used, but libvips' loaders walk every frame
// while reading the header (its WebP loader does so in time that grows with
// the square of the count, its TIFF loader reads every directory each time
// the file is opened), so a few megabytes of one-pixel frames would keep a
// conversion busy for minutes. A file with more frames than any real
// animation has is refused before libvips sees it.

#include <cstdint>
#include <string_view>

namespace tavrelo::ImageFrames {

/// The most frames or pages a file may have: far above real animations and
/// documents, low enough that libvips reads the header of such a file in
/// well under a second.
inline constexpr std::int64_t maximumCount = 10'000;

/// The number of frames of the file open at `descriptor` (read with pread,
/// the file offset is left alone), for the accepted loader `loader` (a file
/// nickname, "webpload"): ANMF chunks of a WebP, image descriptors of a GIF,
/// directories of a TIFF; 1 for every other loader and for a still WebP.
/// Counting stops at `limit` + 1. Whatever cannot be read ends the count:
/// a file still being written counts the frames it holds so far.
std::int64_t countUpTo(int descriptor, std::string_view loader, std::int64_t limit);

} // namespace tavrelo::ImageFrames
