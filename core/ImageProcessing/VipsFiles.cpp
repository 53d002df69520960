#include "ImageProcessing/VipsFiles.h"

#include "ImageProcessing/ImageFrames.h"
#include "ImageProcessing/VipsRuntime.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo {

using vips::VImage;

namespace {

void requireRuntime() {
    if (!VipsRuntime::ensureInitialized()) throw vips::VError("libvips is not available");
}

/// The file opened and its loader checked, or the reason as a VError.
std::pair<ImageFile, std::string> openDecodable(const std::string& path) {
    requireRuntime();
    auto file = ImageFile::open(path);
    if (!file) throw vips::VError(file.error().describe());
    auto loader = file->decodableLoader();
    if (!loader) throw vips::VError(loader.error().describe());
    return {std::move(*file), std::move(*loader)};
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
    // libvips reads through a duplicate of the descriptor, with read(2);
    // this side reads with pread(2), which leaves the shared offset alone.
    VipsSource* source = VipsRuntime::ensureInitialized() ? vips_source_new_from_descriptor(fd) : nullptr;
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

VImage ImageFile::thumbnail(int maxSide) const {
    return VImage::thumbnail_source(source_, maxSide,
                                    VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN));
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

} // namespace

VImage computedInMemory(const VImage& image) {
    requireRuntime();
    const std::size_t size = VIPS_IMAGE_SIZEOF_IMAGE(image.get_image());
    if (size == 0) throw vips::VError("empty image");
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    // Only advice: without transparent huge pages the memory works the same.
    ::madvise(data, size, MADV_HUGEPAGE);
    VipsImage* out =
        vips_image_new_from_memory(data, size, image.width(), image.height(), image.bands(), image.format());
    if (!out) {
        ::munmap(data, size);
        throw vips::VError();
    }
    auto* mapping = new MappedPixels{data, size};
    g_signal_connect(out, "postclose", G_CALLBACK(unmapPixels), mapping);
    VImage result(out); // owns `out` from here on, and with it the mapping
    if (vips_image_write(image.get_image(), out) != 0) throw vips::VError();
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
