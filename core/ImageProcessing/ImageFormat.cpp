/*
 * Keeps the fixed facts about each format in one table, which the accessors, the reverse lookup
 * and the JSON coding all read, so a name changed there changes for reading and writing alike.
 */
#include "ImageProcessing/ImageFormat.h"

namespace tavrelo {

namespace {

struct FormatInfo {
    std::string_view raw;
    std::string_view extension;
    std::string_view identifier;
    bool quality;
};

const FormatInfo& info(ImageFormat format) {
    static constexpr std::array<FormatInfo, 5> table{{
        {"png", "png", "public.png", false},
        {"jpeg", "jpg", "public.jpeg", true},
        {"webp", "webp", "org.webmproject.webp", true},
        {"heic", "heic", "public.heic", true},
        {"tiff", "tiff", "public.tiff", false},
    }};
    // The enum value is the row index, so the rows must stay in the enum's order; a new format
    // needs a row at the matching place.
    return table[static_cast<std::size_t>(format)];
}

} // namespace

std::string_view rawValue(ImageFormat format) {
    return info(format).raw;
}
std::string_view preferredFileExtension(ImageFormat format) {
    return info(format).extension;
}
std::string_view typeIdentifier(ImageFormat format) {
    return info(format).identifier;
}
bool supportsQuality(ImageFormat format) {
    return info(format).quality;
}

std::optional<ImageFormat> imageFormatFromRawValue(std::string_view raw) {
    for (ImageFormat f : kAllImageFormats)
        if (rawValue(f) == raw) return f;
    return std::nullopt;
}

Json imageFormatToJson(ImageFormat format) {
    return std::string(rawValue(format));
}

ImageFormat decodeImageFormat(const JsonIn& in) {
    const auto raw = in.as<std::string>();
    const auto format = imageFormatFromRawValue(raw);
    // The dereference below relies on fail not returning.
    if (!format) in.fail("Cannot initialize ImageFormat from invalid String value " + raw);
    return *format;
}

} // namespace tavrelo
