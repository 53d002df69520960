#include "ImageProcessing/ImageFileType.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <array>

namespace tavrelo {

namespace {

/// The image types a name can be given, with the extension each one's files
/// are preferably given: one table, so the types a batch lists and their
/// labels cannot drift apart.
struct KnownType {
    const char* mime;
    const char* identifier;
    const char* extension;
};

constexpr std::array<KnownType, 10> knownTypes{{
    {"image/png", "public.png", "png"},
    {"image/jpeg", "public.jpeg", "jpeg"},
    {"image/heic", "public.heic", "heic"},
    {"image/heif", "public.heif", "heif"},
    {"image/tiff", "public.tiff", "tiff"},
    {"image/gif", "com.compuserve.gif", "gif"},
    {"image/webp", "org.webmproject.webp", "webp"},
    {"image/bmp", "com.microsoft.bmp", "bmp"},
    {"image/svg+xml", "public.svg-image", "svg"},
    {"image/avif", "public.avif", "avif"},
}};

} // namespace

std::optional<std::string> ImageFileType::preferredExtension(std::string_view identifier) {
    for (const KnownType& type : knownTypes)
        if (identifier == type.identifier) return std::string(type.extension);
    return std::nullopt;
}

std::optional<std::string> ImageFileType::ofName(const std::string& path) {
    const QMimeDatabase db;
    const QMimeType mime = db.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault() || mime.inherits("application/pdf")) return std::nullopt;
    auto isImage = [](const QString& name) { return name.startsWith("image/"); };
    const QStringList ancestors = mime.allAncestors();
    if (!isImage(mime.name()) && std::none_of(ancestors.begin(), ancestors.end(), isImage)) return std::nullopt;
    // The MIME database files .heic under image/heif; the extension tells them apart.
    if (mime.name() == "image/heif" &&
        QFileInfo(QString::fromStdString(path)).suffix().compare("heic", Qt::CaseInsensitive) == 0)
        return std::string("public.heic");
    for (const KnownType& type : knownTypes)
        if (mime.name() == QLatin1String(type.mime)) return std::string(type.identifier);
    return std::string("public.image");
}

bool ImageFileType::isReadable(std::string_view identifier) {
    // The formats of VipsRuntime's accepted loaders: pngload, jpegload,
    // webpload, heifload (HEIF, HEIC and AVIF), tiffload and gifload.
    static constexpr std::array<std::string_view, 8> readable = {
        "public.png",  "public.jpeg", "org.webmproject.webp", "public.heif",
        "public.heic", "public.avif", "public.tiff",          "com.compuserve.gif",
    };
    return std::find(readable.begin(), readable.end(), identifier) != readable.end();
}

} // namespace tavrelo
