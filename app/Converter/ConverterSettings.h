#pragma once
// The converter's settings: one plain record of every output choice, stored
// in the defaults domain as JSON data and turned into the core's conversion
// options when a batch starts or a preview is made. Values are kept as typed;
// they are made safe only when the options are built.

#include "Foundation/Json.h"
#include "Foundation/Text.h"
#include "ImageProcessing/ConversionOptions.h"
#include "Models/RGBAColor.h"
#include "Preferences/DefaultsDomain.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelo::app {

enum class ResizeKind { original, maxWidth, maxHeight, fit };

/// "original", "maxWidth", "maxHeight", "fit".
std::string_view rawValue(ResizeKind kind);
/// Exactly the four raw values.
std::optional<ResizeKind> resizeKindFromRawValue(std::string_view raw);

struct ConverterSettings {
    /// The defaults key the record is stored under, as a data value.
    static constexpr std::string_view defaultsKey = "tavrelo.converter.v1";
    /// The most grapheme clusters a file-name suffix keeps.
    static constexpr int suffixClusterLimit = 40;

    ImageFormat format = ImageFormat::webp;
    double quality = 0.85; ///< handed on unclamped
    bool lossless = false; ///< WebP only
    ResizeKind resizeKind = ResizeKind::original;
    std::int64_t resizeWidth = 1920;
    std::int64_t resizeHeight = 1080;
    bool allowUpscaling = false;
    bool stripMetadata = true;
    RGBAColor background = RGBAColor::kWhite;
    bool useOutputFolder = false;
    std::optional<std::string> outputFolderPath;
    bool preserveFolderStructure = true;
    Text suffix; ///< as typed; cleaned by sanitizedSuffix when options are built

    friend bool operator==(const ConverterSettings&, const ConverterSettings&) = default;

    /// Every key; "outputFolderPath" only when a folder is set.
    Json toJson() const;
    /// All keys required but "outputFolderPath" (missing or null: no folder);
    /// unknown keys ignored.
    static ConverterSettings decode(const JsonIn& in);

    /// The stored record; all defaults when nothing is stored, the value is
    /// not data, or the data does not decode in full. Never fails, logs nothing.
    static ConverterSettings load(const DefaultsDomain& defaults);
    /// Stores the record under `defaultsKey`. A record that cannot be encoded
    /// (a quality that is not finite) writes nothing and reports nothing; a
    /// failed write is returned for the caller to log.
    std::optional<DefaultsWriteError> save(DefaultsDomain& defaults) const;

    /// The options of one conversion made with these settings.
    ConversionOptions options() const;

    /// A suffix safe in one file-name component: every "/", ":" and NUL
    /// removed wherever it stands, then every grapheme cluster whose first
    /// scalar breaks a line dropped, then the first 40 clusters kept.
    static std::string sanitizedSuffix(const Text& suffix);
};

} // namespace tavrelo::app
