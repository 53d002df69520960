#pragma once
// Opening image files with libvips, the one way every decoder here does it.
//
// Files are opened once, by descriptor, and libvips reads them through a
// source over that descriptor: never by handing the name to libvips' name
// parser, which would read "shot[page=2].png" as options and a trailing
// "[...]" of a real file name as anything at all, and never by name a second
// time, which would follow a name swapped meanwhile. Only the accepted loaders
// (VipsRuntime) are used, and only on files within the frame limit
// (ImageFrames). The free functions throw vips::VError, and call
// VipsRuntime::ensureInitialized() themselves.

#include "Foundation/Expected.h"

#include <vips/vips8>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrelo {

/// Why a file was not opened for decoding.
struct ImageFileError {
    enum class Kind {
        /// open(2) failed; `error` holds its errno (ELOOP for a symbolic link).
        cannotOpen,
        /// A folder, FIFO, device or socket.
        notRegularFile,
        /// None of the accepted loaders recognises the content.
        notAcceptedFormat,
        /// More frames or pages than ImageFrames::maximumCount.
        tooManyFrames,
    };
    Kind kind = Kind::cannotOpen;
    int error = 0;

    /// For logs and exceptions.
    std::string describe() const;

    friend bool operator==(const ImageFileError&, const ImageFileError&) = default;
};

/// One regular file opened for decoding: with O_NOFOLLOW (a name swapped for
/// a symbolic link is refused), O_NONBLOCK (a FIFO swapped in never blocks
/// the open) and a regular-file check on the open descriptor. Everything read
/// afterwards, by libvips or by the caller, comes through that descriptor.
class ImageFile {
public:
    static Expected<ImageFile, ImageFileError> open(const std::string& path);

    ImageFile(ImageFile&& other) noexcept;
    ImageFile& operator=(ImageFile&& other) noexcept;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    /// The size when opened.
    std::int64_t size() const { return size_; }

    /// The open descriptor, for reading with pread(2); owned by this object.
    int descriptor() const { return descriptor_; }

    /// Up to `count` bytes at `offset` (fewer at the end, none on an error).
    std::string bytesAt(std::int64_t offset, std::size_t count) const;

    /// The accepted loader (file nickname, "pngload") that recognises the
    /// content: only the accepted loaders look at it. libvips' own search
    /// lets every installed loader sniff the file, blocked ones included, and
    /// some of those parse it to decide.
    std::optional<std::string> acceptedLoader() const;

    /// The accepted loader, once the file's frames or pages were counted
    /// within the limit.
    Expected<std::string, ImageFileError> decodableLoader() const;

    /// The first page through `loader` (from decodableLoader()), lazy until
    /// its pixels are read. Throws vips::VError.
    vips::VImage load(const std::string& loader, VipsAccess access, VipsFailOn failOn = VIPS_FAIL_ON_NONE) const;

    /// See thumbnailOfFile.
    vips::VImage thumbnail(int maxSide) const;

private:
    ImageFile(int descriptor, std::int64_t size, vips::VSource source);

    int descriptor_ = -1;
    std::int64_t size_ = 0;
    vips::VSource source_;
};

/// The image's header: lazy (no pixel decoded), sequential access, first page.
/// Throws when the file cannot be opened as an ImageFile, when no accepted
/// loader reads it, or when it has more frames than the limit.
vips::VImage openImageHeader(const std::string& path);

/// The same with the given access pattern (random access for a full decode
/// that is read more than once).
vips::VImage openImageFile(const std::string& path, VipsAccess access);

/// The first page decoded with its longer side at most `maxSide` pixels
/// (never enlarged), shrunk while loading where the format allows, turned
/// upright by its EXIF orientation. Lazy until its pixels are read, except
/// for a still WebP, decoded at once into one buffer at the shrunk size.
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
