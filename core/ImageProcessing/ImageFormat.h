#pragma once
// The five image formats the program knows, in their fixed order.

#include "Foundation/Json.h"

#include <array>
#include <optional>
#include <string_view>

namespace tavrelo {

enum class ImageFormat { png, jpeg, webp, heic, tiff };

inline constexpr std::array<ImageFormat, 5> kAllImageFormats{ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp,
                                                             ImageFormat::heic, ImageFormat::tiff};

/// "png", "jpeg", "webp", "heic", "tiff".
std::string_view rawValue(ImageFormat format);
/// Exactly the five raw values, case-sensitive ("jpg" and "PNG" give nothing).
std::optional<ImageFormat> imageFormatFromRawValue(std::string_view raw);
/// The extension given to files written in the format, without the dot ("jpg" for jpeg).
std::string_view preferredFileExtension(ImageFormat format);
/// The uniform type identifier of the format ("public.png", "org.webmproject.webp", ...).
std::string_view typeIdentifier(ImageFormat format);
/// True for the formats whose encoders take a compression quality: jpeg, webp, heic.
bool supportsQuality(ImageFormat format);

/// Coded as its raw value; any other text fails.
Json imageFormatToJson(ImageFormat format);
ImageFormat decodeImageFormat(const JsonIn& in);

} // namespace tavrelo
