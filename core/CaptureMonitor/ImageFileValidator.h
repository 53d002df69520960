#pragma once
// Decides whether a settled file of the watched folder is a complete image:
// the header through libvips, the last bytes of PNG and JPEG files (whose
// writers end them with a fixed marker), and one decode of the pixel data,
// which proves it can be read.
//
// Anything may be dropped into the watched folder, so the file is opened once
// without following a link or waiting on a FIFO, only the loaders of the
// accepted formats are ever used (see ImageProcessing/VipsRuntime), a header
// over the pixel or frame limit is refused before any pixel is decoded, the
// decode proof keeps to a memory budget, and decoding fails on truncated data
// instead of filling it in: a file still being written looks exactly like a
// truncated one and must come out incomplete.

#include "CaptureMonitor/ImageValidation.h"

#include <optional>
#include <string>

namespace tavrelo::ImageFileValidator {

/// Never throws; every problem becomes one of the verdicts.
ImageValidation validate(const std::string& path);

/// True when the file's last 12 bytes are a PNG end chunk ("IEND" at bytes 4 to 7).
bool hasPNGTrailer(const std::string& path);

/// True when a JPEG end-of-image marker (FF D9) lies within the last 32 bytes.
bool hasJPEGTrailer(const std::string& path);

/// The type identifier for a libvips loader of an accepted format, or nothing.
/// HEIF files are "public.heic", or "public.avif" when AV1-compressed.
std::optional<std::string> typeIdentifierForLoader(const std::string& loader, bool av1Compressed);

} // namespace tavrelo::ImageFileValidator
