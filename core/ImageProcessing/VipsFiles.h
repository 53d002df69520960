#pragma once
// Opening image files with libvips, the one way every decoder here does it.
//
// Files are opened through a file source, never by handing the name to
// libvips' name parser: that would read "shot[page=2].png" as options and a
// trailing "[...]" of a real file name as anything at all. Only the accepted
// loaders (VipsRuntime) are used. All functions throw vips::VError, and call
// VipsRuntime::ensureInitialized() themselves.

#include <vips/vips8>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrelo {

/// The image's header: lazy (no pixel decoded), sequential access, first page.
/// Throws when the file cannot be opened, or when it would go through a loader
/// that is not accepted.
vips::VImage openImageHeader(const std::string& path);

/// The same with the given access pattern (random access for a full decode
/// that is read more than once).
vips::VImage openImageFile(const std::string& path, VipsAccess access);

/// The first page decoded with its longer side at most `maxSide` pixels
/// (never enlarged), shrunk while loading where the format allows, turned
/// upright by its EXIF orientation. Lazy until its pixels are read.
vips::VImage thumbnailOfFile(const std::string& path, int maxSide);

/// The image's pixels computed now into memory of their own, with its header
/// and metadata. A decoded screenshot or photo is tens of megabytes: the
/// memory is mapped for this image alone and asks the kernel for huge pages,
/// so filling it costs a few hundred page faults instead of tens of thousands
/// (on a virtual machine the faults were a third of a batch's time). Unmapped
/// when the image is closed. Throws vips::VError on a decoding failure and
/// std::bad_alloc when the memory cannot be had.
vips::VImage computedInMemory(const vips::VImage& image);

/// The image's EXIF orientation 1...8; 1 when absent or out of range.
int orientationOf(const vips::VImage& image);

/// The bytes of a blob field ("exif-data", "iptc-data", "icc-profile-data"), if any.
std::optional<std::string> blobField(const vips::VImage& image, const char* field);

/// Width × height without overflow.
inline std::int64_t pixelCount(std::int64_t width, std::int64_t height) {
    return width * height;
}

} // namespace tavrelo
