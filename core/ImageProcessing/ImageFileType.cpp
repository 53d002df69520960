#include "ImageProcessing/ImageFileType.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <array>
#include <map>

namespace tavrelo {

std::optional<std::string> ImageFileType::ofName(const std::string& path) {
    static const std::map<QString, std::string> identifiers = {
        {"image/png", "public.png"},
        {"image/jpeg", "public.jpeg"},
        {"image/heic", "public.heic"},
        {"image/heif", "public.heif"},
        {"image/tiff", "public.tiff"},
        {"image/gif", "com.compuserve.gif"},
        {"image/webp", "org.webmproject.webp"},
        {"image/bmp", "com.microsoft.bmp"},
        {"image/svg+xml", "public.svg-image"},
        {"image/avif", "public.avif"},
    };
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
    const auto known = identifiers.find(mime.name());
    return known != identifiers.end() ? known->second : std::string("public.image");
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
