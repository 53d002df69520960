#pragma once
// What a file's name says about its content: the content-type identifier of an
// image file by its extension, and whether the program reads that format.

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

struct ImageFileType {
    /// The content-type identifier of a file name by its extension
    /// ("public.png", "com.microsoft.bmp", "public.image" for an image type
    /// without one of its own), or nothing when the name says no image (PDF,
    /// text, no extension, ...).
    static std::optional<std::string> ofName(const std::string& path);

    /// True for the identifiers of the formats the accepted loaders read
    /// (VipsRuntime): PNG, JPEG, WebP, HEIF, HEIC, AVIF, TIFF and GIF. Every
    /// other image type is listed by a batch but never decoded.
    /// The extension files of a type identifier made by ofName are preferably
    /// given, without the dot ("jpeg" for "public.jpeg"); nothing for
    /// "public.image" and any identifier ofName does not make.
    static std::optional<std::string> preferredExtension(std::string_view identifier);
    static bool isReadable(std::string_view identifier);
};

} // namespace tavrelo
