/*
 * Turns a flattened image into encoded bytes and works out the names and formats around a save.
 * saveTarget settles format and path from the typed name, while saveNameFilters and
 * proposedSaveName supply the dialog's texts. The clipboard path runs through the same encode
 * function as other exports, so both share its quality and its handling of failures. Nothing here
 * writes a file or keeps state between calls.
 */
#include "Editor/EditorExport.h"

#include "Foundation/Paths.h"
#include "ImageProcessing/VipsQImage.h"
#include "ImageProcessing/ImageExporter.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cctype>

namespace tavrelo::app::EditorExport {

SaveTarget saveTarget(const std::string& chosenPath) {
    std::string extension = paths::splitExtension(paths::lastComponent(chosenPath)).second;
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, so each byte passes through unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static constexpr std::pair<std::string_view, ImageFormat> known[] = {
        {"png", ImageFormat::png},   {"jpg", ImageFormat::jpeg},  {"jpeg", ImageFormat::jpeg},
        {"webp", ImageFormat::webp}, {"heic", ImageFormat::heic}, {"tif", ImageFormat::tiff},
        {"tiff", ImageFormat::tiff},
    };
    for (const auto& [name, format] : known)
        if (extension == name) return {format, chosenPath, true};
    // "shot.gif" becomes "shot.gif.png": the typed extension is kept and not swapped.
    return {ImageFormat::png, chosenPath + ".png", false};
}

std::vector<std::optional<std::string>> encode(const QImage& image, const std::vector<ImageFormat>& formats,
                                               const std::set<ImageFormat>& encodable) {
    // Sized up front so that entry i answers formats[i]; a skipped or failed format leaves its
    // entry empty and the others do not shift.
    std::vector<std::optional<std::string>> encoded(formats.size());
    // Asking libvips what it writes costs trial encodes: the caller's answer stands.
    const ImageCodecCapabilities capabilities{.decodable = {}, .encodable = encodable};
    try {
        // If this conversion throws, every entry stays empty.
        const vips::VImage converted = fromQImage(image);
        for (std::size_t i = 0; i < formats.size(); ++i) {
            auto bytes = ImageExporter::encode(converted, formats[i], quality, capabilities);
            if (bytes) encoded[i] = std::move(*bytes);
        }
    } catch (const vips::VError&) {
        // libvips gathers its error text in a buffer of its own; clearing it keeps this failure
        // out of later messages.
        vips_error_clear();
    }
    return encoded;
}

ClipboardImage clipboardImage(const QImage& image, const std::set<ImageFormat>& encodable) {
    // The explicit size matters because encoded bytes contain zeros; QByteArray makes its own
    // copy, so the strings may go afterwards.
    const auto toArray = [](const std::optional<std::string>& bytes) {
        return bytes ? QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())) : QByteArray();
    };
    const auto encoded = encode(image, {ImageFormat::png, ImageFormat::tiff}, encodable);
    return {toArray(encoded[0]), toArray(encoded[1])};
}

std::string baseName(std::string_view path) {
    return paths::splitExtension(paths::lastComponent(path)).first;
}

QStringList saveNameFilters(const std::set<ImageFormat>& encodable) {
    struct Filter {
        ImageFormat format;
        const char* text;
    };
    // The macro only marks the texts for extraction; translate below looks them up at each call.
    static constexpr Filter filters[] = {
        {ImageFormat::png, QT_TRANSLATE_NOOP("EditorExport", "PNG image (*.png)")},
        {ImageFormat::jpeg, QT_TRANSLATE_NOOP("EditorExport", "JPEG image (*.jpg *.jpeg)")},
        {ImageFormat::heic, QT_TRANSLATE_NOOP("EditorExport", "HEIC image (*.heic)")},
    };
    QStringList list;
    for (const Filter& f : filters)
        if (encodable.count(f.format)) list << QCoreApplication::translate("EditorExport", f.text);
    return list;
}

QString proposedSaveName(const std::string& baseName) {
    return QFile::decodeName(QByteArray::fromStdString(baseName)) + QLatin1Char(' ') +
           QCoreApplication::translate("EditorExport", "edited") + QStringLiteral(".png");
}

} // namespace tavrelo::app::EditorExport
