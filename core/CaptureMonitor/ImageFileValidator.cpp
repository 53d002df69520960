#include "CaptureMonitor/ImageFileValidator.h"

#include "CaptureMonitor/JpegDecodeProof.h"
#include "ImageProcessing/NativeImageEngine.h"
#include "ImageProcessing/VipsFiles.h"
#include "ImageProcessing/VipsRuntime.h"
#include "Logging/Log.h"

#include <vips/vips8>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace tavrelo::ImageFileValidator {

namespace {

/// The most memory a decode proof may take. Anything in the watched folder
/// may declare a huge frame in a few bytes; the proof streams rows where the
/// loader does (PNG, TIFF strips and tiles, baseline JPEG) and is made only
/// within this budget where the loader decodes a whole frame at once (GIF,
/// WebP, HEIF, interlaced PNG, progressive JPEG).
constexpr std::int64_t kProofMemoryBudget = std::int64_t{256} << 20;

/// Rows decoded at once by the streaming proof.
constexpr std::int64_t kStripBytes = std::int64_t{16} << 20;

bool isPngTrailer(const std::string& bytes) {
    return bytes.size() == 12 && bytes.compare(4, 4, "IEND") == 0;
}

bool isJpegTrailer(const std::string& bytes) {
    if (bytes.size() < 2) return false;
    for (std::size_t i = bytes.size() - 1; i >= 1; --i)
        if (static_cast<unsigned char>(bytes[i - 1]) == 0xFF && static_cast<unsigned char>(bytes[i]) == 0xD9)
            return true;
    return false;
}

/// The file's last bytes (up to `count`); empty when it is empty or cannot be read.
std::string tail(const ImageFile& file, std::size_t count) {
    const std::size_t n =
        std::min<std::size_t>(count, static_cast<std::size_t>(std::max<std::int64_t>(file.size(), 0)));
    return file.bytesAt(file.size() - static_cast<std::int64_t>(n), n);
}

/// Whether the bytes begin with a TIFF or BigTIFF signature, in either byte order.
bool startsLikeTiff(const std::string& head) {
    using namespace std::string_view_literals;
    const std::string_view magic(head);
    return magic == "II*\0"sv || magic == "MM\0*"sv || magic == "II+\0"sv || magic == "MM\0+"sv;
}

/// Decodes every row on this thread, a strip of rows at a time. libvips'
/// threaded sinks (avg, copies to memory) do not reliably report a decoder
/// failure raised in one of their workers: the same truncated file sometimes
/// comes out as a grey average. A region prepared strip by strip, top to
/// bottom, runs the loader here and fails every time.
void decodeAllRows(const vips::VImage& image) {
    const std::int64_t rowBytes =
        std::max<std::int64_t>(std::int64_t{image.width()} * VIPS_IMAGE_SIZEOF_PEL(image.get_image()), 1);
    const int stripHeight = static_cast<int>(std::clamp<std::int64_t>(kStripBytes / rowBytes, 1, 128));
    vips::VRegion region = vips::VRegion::new_from_image(image);
    for (int top = 0; top < image.height(); top += stripHeight) {
        const VipsRect strip{0, top, image.width(), std::min(stripHeight, image.height() - top)};
        region.prepare(&strip);
    }
}

/// Whether libvips' loader streams this image row by row, so that the proof
/// needs memory for a strip only; otherwise it decodes the whole frame first.
bool streamsRows(const std::string& loader, const vips::VImage& header) {
    if (loader == "tiffload") return true;
    if (loader != "pngload") return false;
    return header.get_typeof("interlaced") == 0 || header.get_int("interlaced") == 0;
}

/// What decoding the whole frame at once costs: the frame, and the copy the
/// loader or libvips makes of it.
std::int64_t wholeFrameBytes(const vips::VImage& header) {
    return 2 * pixelCount(header.width(), header.height()) * VIPS_IMAGE_SIZEOF_PEL(header.get_image());
}

bool isAv1(const vips::VImage& image) {
    return image.get_typeof("heif-compression") != 0 && std::string(image.get_string("heif-compression")) == "av1";
}

/// The verdict for a file that could not be opened for decoding.
ImageValidation refused(const ImageFileError& error, const ImageFile* file, const std::string& path) {
    switch (error.kind) {
    case ImageFileError::Kind::cannotOpen:
        // A symbolic link (a name swapped after the listing) is never read.
        if (error.error == ELOOP) break;
        return ImageValidation::unreadable();
    case ImageFileError::Kind::notRegularFile: break;
    case ImageFileError::Kind::notAcceptedFormat:
        // libvips recognises a TIFF only by reading its first directory,
        // which writers put after the pixel data: a TIFF still being written
        // is known by its signature alone.
        if (file && startsLikeTiff(file->bytesAt(0, 4))) return ImageValidation::incomplete();
        return ImageValidation::notAnImage();
    case ImageFileError::Kind::tooManyFrames:
        qCInfo(Log::capture(), "Not taken: %s: %s", path.c_str(), error.describe().c_str());
        break;
    }
    return ImageValidation::notAnImage();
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
    const auto file = ImageFile::open(path);
    return file && isPngTrailer(tail(*file, 12));
}

bool hasJPEGTrailer(const std::string& path) {
    const auto file = ImageFile::open(path);
    return file && isJpegTrailer(tail(*file, 32));
}

ImageValidation validate(const std::string& path) {
    if (!VipsRuntime::ensureInitialized()) return ImageValidation::notAnImage();
    // Opened once, without following a swapped name or blocking on a FIFO;
    // everything below reads through this descriptor.
    const auto file = ImageFile::open(path);
    if (!file) return refused(file.error(), nullptr, path);
    const auto loader = file->decodableLoader();
    if (!loader) return refused(loader.error(), &*file, path);

    // Header and type: libvips reads only the header until pixels are asked for.
    // The file already starts like an image of an accepted format, so a header
    // that cannot be read is most likely one not completely written yet (a
    // TIFF's directory, for one, usually comes last): incomplete, to be polled
    // again, never "not an image", which would give the file up for good.
    vips::VImage header;
    std::string typeIdentifier;
    try {
        header = file->load(*loader, VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_TRUNCATED);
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
    // The limit every decoder here keeps, checked before any pixel is decoded.
    if (pixelCount(width, height) > NativeImageEngine::maximumPixelCount) {
        qCInfo(Log::capture(), "Not taken: %s: %d × %d pixels is more than the limit of %lld", path.c_str(), width,
               height, static_cast<long long>(NativeImageEngine::maximumPixelCount));
        return ImageValidation::notAnImage();
    }
    if (typeIdentifier == "public.png" && !isPngTrailer(tail(*file, 12))) return ImageValidation::incomplete();
    if (typeIdentifier == "public.jpeg" && !isJpegTrailer(tail(*file, 32))) return ImageValidation::incomplete();

    // The decode proof: every row decoded, failing on truncated data instead
    // of filling it in. Where decoding would need a whole frame beyond the
    // budget, the header, read to the end of a complete container (GIF, WebP
    // and HEIF loaders fail on a cut file while reading it), and the end
    // marker stand as the proof.
    if (typeIdentifier == "public.jpeg") {
        const JpegProof proof = proveJpegDecodes(file->descriptor(), static_cast<std::size_t>(kProofMemoryBudget));
        if (proof == JpegProof::incomplete) return ImageValidation::incomplete();
        return ImageValidation::valid(width, height, typeIdentifier);
    }
    if (!streamsRows(*loader, header) && wholeFrameBytes(header) > kProofMemoryBudget)
        return ImageValidation::valid(width, height, typeIdentifier);
    try {
        decodeAllRows(file->load(*loader, VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_TRUNCATED));
    } catch (const vips::VError&) {
        vips_error_clear();
        return ImageValidation::incomplete();
    }
    return ImageValidation::valid(width, height, typeIdentifier);
}

} // namespace tavrelo::ImageFileValidator
