#include "ImageProcessing/VipsFiles.h"

#include "ImageProcessing/ImageFrames.h"
#include "ImageProcessing/VipsRuntime.h"

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

using vips::VImage;

namespace {

/// The file opened and its loader checked, or the reason as a VError.
std::pair<ImageFile, std::string> openDecodable(const std::string& path) {
    VipsRuntime::require();
    auto file = ImageFile::open(path);
    if (!file) throw vips::VError(file.error().describe());
    auto loader = file->decodableLoader();
    if (!loader) throw vips::VError(loader.error().describe());
    return {std::move(*file), std::move(*loader)};
}

/// A PNG as libvips reads it here: the file without its text chunks (tEXt,
/// zTXt, iTXt). A screenshot never needs them, and libpng inflates every
/// compressed one while reading the header: a file of a few megabytes can
/// hold gigabytes of compressed text (200 zTXt chunks of 8 MB each kept a
/// validation busy for 24 s). Every other byte passes unchanged, in order;
/// chunks are walked by their headers alone, so a damaged length or a cut
/// file ends the walk and the rest passes as it is, for libpng to judge.
class PngWithoutText {
public:
    /// Takes ownership of `descriptor`.
    explicit PngWithoutText(int descriptor) : descriptor_(descriptor) {}
    PngWithoutText(const PngWithoutText&) = delete;
    PngWithoutText& operator=(const PngWithoutText&) = delete;
    ~PngWithoutText() { ::close(descriptor_); }

    /// Up to `count` bytes of the stream at the current position; 0 at its end, -1 on a read error.
    std::int64_t read(unsigned char* out, std::uint64_t count) {
        std::uint64_t done = 0;
        while (done < count) {
            const std::uint64_t available = keptBytesAhead();
            if (available == 0) break;
            const std::uint64_t step = std::min(available, count - done);
            const ssize_t got = ::pread(descriptor_, out + done, step, static_cast<off_t>(fileOffset_));
            if (got < 0) return done > 0 ? static_cast<std::int64_t>(done) : -1;
            if (got == 0) break;
            advance(static_cast<std::uint64_t>(got));
            done += static_cast<std::uint64_t>(got);
        }
        return static_cast<std::int64_t>(done);
    }

    /// Moves to a position of the stream (lseek's `whence`); the new position, or -1.
    std::int64_t seek(std::int64_t offset, int whence) {
        std::int64_t target = offset;
        if (whence == SEEK_CUR) target += static_cast<std::int64_t>(position_);
        if (whence == SEEK_END) {
            skipAhead(kUnbounded);
            target += static_cast<std::int64_t>(position_);
        }
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
        if (target < 0) return -1;
        if (static_cast<std::uint64_t>(target) < position_) restart();
        skipAhead(static_cast<std::uint64_t>(target) - position_);
        return static_cast<std::int64_t>(position_);
    }

private:
    static constexpr std::uint64_t kSignatureBytes = 8;
    static constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

    /// How many bytes of the file from fileOffset_ on belong to the stream
    /// without a break; 0 at the end of the file. Steps over text chunks.
    std::uint64_t keptBytesAhead() {
        while (fileOffset_ == pieceEnd_ && !walkEnded_) nextPiece();
        if (walkEnded_ && fileOffset_ >= pieceEnd_) pieceEnd_ = kUnbounded;
        return pieceEnd_ == kUnbounded ? fileBytesFrom(fileOffset_) : pieceEnd_ - fileOffset_;
    }

    /// Reads the chunk header at fileOffset_: a text chunk is stepped over,
    /// any other becomes the piece to pass on; after the end chunk, or
    /// where no sound header follows, the rest of the file is passed on.
    void nextPiece() {
        if (fileOffset_ == 0) {
            pieceEnd_ = kSignatureBytes;
            return;
        }
        unsigned char header[8];
        if (::pread(descriptor_, header, sizeof header, static_cast<off_t>(fileOffset_)) != sizeof header) {
            walkEnded_ = true;
            return;
        }
        const std::uint64_t length = (std::uint64_t{header[0]} << 24) | (std::uint64_t{header[1]} << 16) |
                                     (std::uint64_t{header[2]} << 8) | std::uint64_t{header[3]};
        if (length > 0x7FFFFFFFu) { // no PNG chunk is that long
            walkEnded_ = true;
            return;
        }
        const std::uint64_t end = fileOffset_ + 12 + length; // length, type, data, CRC
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            fileOffset_ = end;
            pieceEnd_ = end;
            return;
        }
        pieceEnd_ = end;
        if (type == "IEND") walkEnded_ = true;
    }

    std::uint64_t fileBytesFrom(std::uint64_t offset) const {
        struct stat st {};
        if (::fstat(descriptor_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= offset) return 0;
        return static_cast<std::uint64_t>(st.st_size) - offset;
    }

    void advance(std::uint64_t count) {
        fileOffset_ += count;
        position_ += count;
    }

    /// Moves up to `count` bytes on without reading them; how many it moved.
    std::uint64_t skipAhead(std::uint64_t count) {
        std::uint64_t moved = 0;
        while (moved < count) {
            // Never past the file's end, where a cut file's last chunk claims to go on.
            const std::uint64_t step =
                std::min({keptBytesAhead(), count - moved, fileBytesFrom(fileOffset_)});
            if (step == 0) break;
            advance(step);
            moved += step;
        }
        return moved;
    }

    void restart() {
        fileOffset_ = 0;
        position_ = 0;
        pieceEnd_ = 0;
        walkEnded_ = false;
    }

    int descriptor_;
    std::uint64_t fileOffset_ = 0; ///< the file's next byte to pass on
    std::uint64_t position_ = 0;   ///< the stream's position: bytes passed on before it
    std::uint64_t pieceEnd_ = 0;   ///< where the piece being passed on ends in the file
    bool walkEnded_ = false;       ///< past the end chunk or a header that is no chunk
};

gint64 readPng(VipsSourceCustom*, void* buffer, gint64 length, PngWithoutText* png) {
    return length < 0 ? -1 : png->read(static_cast<unsigned char*>(buffer), static_cast<std::uint64_t>(length));
}

gint64 seekPng(VipsSourceCustom*, gint64 offset, int whence, PngWithoutText* png) {
    return png->seek(offset, whence);
}

void deletePng(gpointer png) {
    delete static_cast<PngWithoutText*>(png);
}

bool startsLikePng(int descriptor) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8];
    return ::pread(descriptor, head, sizeof head, 0) == sizeof head && std::memcmp(head, kSignature, 8) == 0;
}

/// The source libvips reads the open file through: its own duplicate of the
/// descriptor (a lazy image outlives the ImageFile), and for a PNG the
/// stream without text chunks. Null when it cannot be made.
VipsSource* sourceOver(int descriptor) {
    if (!startsLikePng(descriptor)) return vips_source_new_from_descriptor(descriptor);
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return nullptr;
    auto* png = new PngWithoutText(own);
    VipsSourceCustom* source = vips_source_custom_new();
    if (!source) {
        delete png;
        return nullptr;
    }
    g_object_set_data_full(G_OBJECT(source), "tavrelo-png-without-text", png, deletePng);
    g_signal_connect(source, "read", G_CALLBACK(readPng), png);
    g_signal_connect(source, "seek", G_CALLBACK(seekPng), png);
    return VIPS_SOURCE(source);
}

} // namespace

std::string ImageFileError::describe() const {
    switch (kind) {
    case Kind::cannotOpen: return std::string("cannot open the file: ") + std::strerror(error);
    case Kind::notRegularFile: return "not a regular file";
    case Kind::notAcceptedFormat: return "not an accepted image format";
    case Kind::tooManyFrames: return "more than " + std::to_string(ImageFrames::maximumCount) + " frames or pages";
    }
    return "cannot open the file";
}

Expected<ImageFile, ImageFileError> ImageFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return unexpected(ImageFileError{ImageFileError::Kind::cannotOpen, errno});
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return unexpected(ImageFileError{ImageFileError::Kind::cannotOpen, error});
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unexpected(ImageFileError{ImageFileError::Kind::notRegularFile});
    }
    // libvips reads through a duplicate of the descriptor (with read(2), or
    // pread(2) for a PNG); this side reads with pread(2), which leaves the
    // shared offset alone.
    VipsSource* source = VipsRuntime::ensureInitialized() ? sourceOver(fd) : nullptr;
    if (!source) {
        vips_error_clear();
        ::close(fd);
        return unexpected(ImageFileError{ImageFileError::Kind::cannotOpen, EIO});
    }
    return ImageFile(fd, static_cast<std::int64_t>(st.st_size), vips::VSource(source));
}

ImageFile::ImageFile(int descriptor, std::int64_t size, vips::VSource source)
    : descriptor_(descriptor), size_(size), source_(std::move(source)) {}

ImageFile::ImageFile(ImageFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_), source_(other.source_) {}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
        source_ = other.source_;
    }
    return *this;
}

ImageFile::~ImageFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

std::string ImageFile::bytesAt(std::int64_t offset, std::size_t count) const {
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got = ::pread(descriptor_, bytes.data() + have, count - have,
                                    static_cast<off_t>(offset) + static_cast<off_t>(have));
        if (got < 0) return {};
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

std::optional<std::string> ImageFile::acceptedLoader() const {
    for (const std::string& loader : VipsRuntime::allowedLoaders()) {
        if (vips_foreign_is_a_source((loader + "_source").c_str(), source_.get_source())) return loader;
    }
    vips_error_clear();
    return std::nullopt;
}

Expected<std::string, ImageFileError> ImageFile::decodableLoader() const {
    auto loader = acceptedLoader();
    if (!loader) return unexpected(ImageFileError{ImageFileError::Kind::notAcceptedFormat});
    if (ImageFrames::countUpTo(descriptor_, *loader, ImageFrames::maximumCount) > ImageFrames::maximumCount)
        return unexpected(ImageFileError{ImageFileError::Kind::tooManyFrames});
    return std::move(*loader);
}

VImage ImageFile::load(const std::string& loader, VipsAccess access, VipsFailOn failOn) const {
    VImage image;
    VImage::call(
        (loader + "_source").c_str(),
        VImage::option()->set("source", source_)->set("out", &image)->set("access", access)->set("fail_on", failOn));
    return image;
}

VImage openImageFile(const std::string& path, VipsAccess access) {
    const auto [file, loader] = openDecodable(path);
    return file.load(loader, access);
}

VImage openImageHeader(const std::string& path) {
    return openImageFile(path, VIPS_ACCESS_SEQUENTIAL);
}

VImage thumbnailOfFile(const std::string& path, int maxSide) {
    const auto [file, loader] = openDecodable(path);
    return file.thumbnail(maxSide);
}

namespace {

struct MappedPixels {
    void* data;
    std::size_t size;
};

void unmapPixels(VipsImage*, MappedPixels* pixels) {
    ::munmap(pixels->data, pixels->size);
    delete pixels;
}

/// An image over memory mapped for it alone, unmapped when it is closed.
/// Its pixels are uninitialised; `pixels` gets their address. Throws
/// std::bad_alloc when the memory cannot be had.
VImage imageOverOwnMemory(int width, int height, int bands, VipsBandFormat format, unsigned char** pixels) {
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             static_cast<std::size_t>(bands) * vips_format_sizeof(format);
    if (size == 0) throw vips::VError("empty image");
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    // Only advice: without transparent huge pages the memory works the same.
    ::madvise(data, size, MADV_HUGEPAGE);
    VipsImage* out = vips_image_new_from_memory(data, size, width, height, bands, format);
    if (!out) {
        ::munmap(data, size);
        throw vips::VError();
    }
    auto* mapping = new MappedPixels{data, size};
    g_signal_connect(out, "postclose", G_CALLBACK(unmapPixels), mapping);
    *pixels = static_cast<unsigned char*>(data);
    return VImage(out); // owns `out` from here on, and with it the mapping
}

/// The header fields every image has, which an image of another size must not take over.
bool isBaseHeaderField(std::string_view name) {
    static constexpr std::array<std::string_view, 11> kFields{"width",  "height",         "bands",   "format",
                                                              "coding", "interpretation", "xoffset", "yoffset",
                                                              "xres",   "yres",           "filename"};
    return std::find(kFields.begin(), kFields.end(), name) != kFields.end();
}

void* copyMetadataField(VipsImage*, const char* name, GValue* value, void* target) {
    if (!isBaseHeaderField(name)) vips_image_set(static_cast<VipsImage*>(target), name, value);
    return nullptr;
}

/// libvips' WebP loader decodes a frame whole, paints it into a canvas and
/// copies that into the image it hands on: three frames' worth of memory
/// for one still picture. A still WebP (no animation) is decoded here by
/// libwebp straight into the one buffer the image is, already scaled by the
/// factor libvips' thumbnail would have the loader scale by, so the rest of
/// the thumbnail works on the very pixels it would have been given. Nothing
/// for an animation or anything libwebp does not take for a WebP.
std::optional<VImage> preshrunkStillWebP(const ImageFile& file, int maxSide) {
    const std::string bytes = file.bytesAt(0, static_cast<std::size_t>(std::max<std::int64_t>(file.size(), 0)));
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return std::nullopt;
    if (WebPGetFeatures(data, bytes.size(), &config.input) != VP8_STATUS_OK || config.input.has_animation)
        return std::nullopt;
    const int width = config.input.width, height = config.input.height;
    if (width <= 0 || height <= 0) return std::nullopt;

    // The thumbnail's shrink for a box of maxSide × maxSide, never below 1,
    // and the loader's rounding of the scaled size.
    const double shrink = std::max(1.0, std::min(std::max(double(width), double(height)) / std::max(maxSide, 1),
                                                 double(std::min(width, height))));
    const double scale = 1.0 / shrink;
    const int scaledWidth = static_cast<int>(std::rint(width * scale));
    const int scaledHeight = static_cast<int>(std::rint(height * scale));
    if (scaledWidth <= 0 || scaledHeight <= 0) return std::nullopt;

    // Metadata as the loader gives it (profile, EXIF and its orientation,
    // XMP), kept on a stand-in: the loader's header already holds a canvas
    // the size of the frame, which goes before the pixels are decoded.
    VImage metadata = VImage::black(1, 1);
    {
        const VImage header = file.load("webpload", VIPS_ACCESS_SEQUENTIAL);
        metadata.get_image()->Xres = header.get_image()->Xres;
        metadata.get_image()->Yres = header.get_image()->Yres;
        vips_image_map(header.get_image(), copyMetadataField, metadata.get_image());
    }
    // Alpha as the loader decides it: an extended file's header flag, else
    // what the bitstream says (libwebp would also count an alpha chunk the
    // flag does not announce).
    constexpr unsigned char kAlphaFlag = 0x10;
    const bool extended = bytes.size() > 20 && bytes.compare(12, 4, "VP8X") == 0;
    const bool alpha = extended ? (static_cast<unsigned char>(bytes[20]) & kAlphaFlag) != 0 : config.input.has_alpha != 0;
    const int bands = alpha ? 4 : 3;
    unsigned char* pixels = nullptr;
    VImage image = imageOverOwnMemory(scaledWidth, scaledHeight, bands, VIPS_FORMAT_UCHAR, &pixels);
    config.options.use_threads = 1;
    if (scale != 1.0) {
        config.options.use_scaling = 1;
        config.options.scaled_width = scaledWidth;
        config.options.scaled_height = scaledHeight;
    }
    config.output.colorspace = bands == 4 ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = scaledWidth * bands;
    config.output.u.RGBA.size = VIPS_IMAGE_SIZEOF_IMAGE(image.get_image());
    const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_OUT_OF_MEMORY) throw std::bad_alloc();
    if (status != VP8_STATUS_OK) throw vips::VError("the WebP pixels cannot be decoded" + std::to_string(int(status)));

    VipsImage* out = image.get_image();
    out->Type = VIPS_INTERPRETATION_sRGB;
    out->Xres = metadata.get_image()->Xres;
    out->Yres = metadata.get_image()->Yres;
    vips_image_map(metadata.get_image(), copyMetadataField, out);
    return image;
}

} // namespace

VImage ImageFile::thumbnail(int maxSide) const {
    if (bytesAt(0, 4) == "RIFF" && bytesAt(8, 4) == "WEBP") {
        if (auto still = preshrunkStillWebP(*this, maxSide))
            return still->thumbnail_image(maxSide,
                                          VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN));
    }
    return VImage::thumbnail_source(source_, maxSide,
                                    VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN));
}

VImage computedInMemory(const VImage& image) {
    VipsRuntime::require();
    unsigned char* pixels = nullptr;
    VImage result = imageOverOwnMemory(image.width(), image.height(), image.bands(), image.format(), &pixels);
    if (vips_image_write(image.get_image(), result.get_image()) != 0) throw vips::VError();
    return result;
}

int orientationOf(const VImage& image) {
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
    const int value = image.get_int(VIPS_META_ORIENTATION);
    return value >= 1 && value <= 8 ? value : 1;
}

std::optional<std::string> blobField(const VImage& image, const char* field) {
    if (image.get_typeof(field) == 0) return std::nullopt;
    size_t size = 0;
    const void* data = image.get_blob(field, &size);
    if (!data || size == 0) return std::nullopt;
    return std::string(static_cast<const char*>(data), size);
}

} // namespace tavrelo
