#include "CaptureMonitor/ImageFileValidator.h"

#include "ImageProcessing/VipsRuntime.h"

#include <vips/vips8>

#include <algorithm>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrelo::ImageFileValidator {

namespace {

/// The file's last bytes (up to `count`), or nothing when it cannot be read or is empty.
std::optional<std::string> tail(const std::string& path, std::size_t count) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(st.st_size));
        std::string bytes(n, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), n, st.st_size - static_cast<off_t>(n));
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got)); // fewer when the file shrank meanwhile
            out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

/// Whether the file begins with a TIFF or BigTIFF signature, in either byte order.
bool startsLikeTiff(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char head[4] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got != sizeof head) return false;
    const std::string_view magic(head, sizeof head);
    using namespace std::string_view_literals;
    return magic == "II*\0"sv || magic == "MM\0*"sv || magic == "II+\0"sv || magic == "MM\0+"sv;
}

/// The first accepted loader that recognises the file. Only the accepted
/// loaders look at it: libvips' own search (vips_foreign_find_load, also used by
/// new_from_file and thumbnail) lets every installed loader sniff the file,
/// blocked ones included, and some of those parse it to decide (OpenSlide
/// reads TIFF directories, ImageMagick starts up).
std::optional<std::string> acceptedLoaderFor(const std::string& path) {
    for (const std::string& loader : VipsRuntime::allowedLoaders()) {
        if (vips_foreign_is_a(loader.c_str(), path.c_str())) return loader;
    }
    vips_error_clear();
    return std::nullopt;
}

vips::VImage load(const std::string& loader, const std::string& path, VipsFailOn failOn) {
    vips::VImage out;
    vips::VImage::call(loader.c_str(), vips::VImage::option()
                                           ->set("filename", path.c_str())
                                           ->set("out", &out)
                                           ->set("access", VIPS_ACCESS_SEQUENTIAL)
                                           ->set("fail_on", failOn));
    return out;
}

/// Decodes every row on this thread. libvips' threaded sinks (avg, copies to
/// memory) do not reliably report a decoder failure raised in one of their
/// workers: the same truncated file sometimes comes out as a grey average. A
/// region prepared strip by strip, top to bottom, runs the loader here and
/// fails every time.
void decodeAllRows(const vips::VImage& image) {
    constexpr int stripHeight = 128;
    vips::VRegion region = vips::VRegion::new_from_image(image);
    for (int top = 0; top < image.height(); top += stripHeight) {
        const VipsRect strip{0, top, image.width(), std::min(stripHeight, image.height() - top)};
        region.prepare(&strip);
    }
}

bool isAv1(const vips::VImage& image) {
    return image.get_typeof("heif-compression") != 0 && std::string(image.get_string("heif-compression")) == "av1";
}

} // namespace

std::optional<std::string> typeIdentifierForLoader(const std::string& loaderName, bool av1Compressed) {
    const std::string_view loader = VipsRuntime::fileLoaderOf(loaderName);
    if (!VipsRuntime::isAllowedLoader(loader)) return std::nullopt;
    if (loader == "pngload") return "public.png";
    if (loader == "jpegload") return "public.jpeg";
    if (loader == "heifload") return av1Compressed ? "public.avif" : "public.heic";
    if (loader == "tiffload") return "public.tiff";
    if (loader == "gifload") return "com.compuserve.gif";
    if (loader == "webpload") return "org.webmproject.webp";
    return std::nullopt;
}

bool hasPNGTrailer(const std::string& path) {
    const auto bytes = tail(path, 12);
    return bytes && bytes->size() == 12 && bytes->compare(4, 4, "IEND") == 0;
}

bool hasJPEGTrailer(const std::string& path) {
    const auto bytes = tail(path, 32);
    if (!bytes || bytes->size() < 2) return false;
    for (std::size_t i = bytes->size() - 1; i >= 1; --i)
        if (static_cast<unsigned char>((*bytes)[i - 1]) == 0xFF && static_cast<unsigned char>((*bytes)[i]) == 0xD9)
            return true;
    return false;
}

ImageValidation validate(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return ImageValidation::unreadable();
    if (!VipsRuntime::ensureInitialized()) return ImageValidation::notAnImage();

    const auto loader = acceptedLoaderFor(path);
    // libvips recognises a TIFF only by reading its first directory, which
    // writers put after the pixel data: a TIFF still being written is known by
    // its signature alone.
    if (!loader) return startsLikeTiff(path) ? ImageValidation::incomplete() : ImageValidation::notAnImage();

    // Header and type: libvips reads only the header until pixels are asked for.
    // The file already starts like an image of an accepted format, so a header
    // that cannot be read is most likely one not completely written yet (a
    // TIFF's directory, for one, usually comes last): incomplete, to be polled
    // again, never "not an image", which would give the file up for good.
    vips::VImage header;
    std::string typeIdentifier;
    try {
        header = load(*loader, path, VIPS_FAIL_ON_TRUNCATED);
        const auto type = typeIdentifierForLoader(*loader, isAv1(header));
        if (!type) return ImageValidation::notAnImage();
        typeIdentifier = *type;
    } catch (const vips::VError&) {
        vips_error_clear();
        return ImageValidation::incomplete();
    }

    const int width = header.width();
    const int height = header.height();
    const int pages = header.get_typeof("n-pages") != 0 ? header.get_int("n-pages") : 1;
    if (width < 1 || height < 1 || pages < 1) return ImageValidation::incomplete();
    if (typeIdentifier == "public.png" && !hasPNGTrailer(path)) return ImageValidation::incomplete();
    if (typeIdentifier == "public.jpeg" && !hasJPEGTrailer(path)) return ImageValidation::incomplete();

    // The decode proof: a fresh load whose every row is decoded, failing on
    // truncated data instead of filling it in. libjpeg reports a scan cut short
    // by an end marker only as a warning ("premature end of data segment"),
    // which the truncation level lets through: for JPEG any decoder warning
    // fails the proof.
    const VipsFailOn failOn = typeIdentifier == "public.jpeg" ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_TRUNCATED;
    try {
        decodeAllRows(load(*loader, path, failOn));
    } catch (const vips::VError&) {
        vips_error_clear();
        return ImageValidation::incomplete();
    }
    return ImageValidation::valid(width, height, typeIdentifier);
}

} // namespace tavrelo::ImageFileValidator
