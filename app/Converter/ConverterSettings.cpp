/*
 * Turns the converter's settings record into JSON and back, keeps it in the defaults store, and
 * derives from it the options of a conversion. Saving encodes the record and writes it under one
 * key; loading reads that key back and falls to default settings when nothing usable is there.
 * Values are stored as the user left them: limits on sizes, the lossless flag and the suffix are
 * applied only when the options are built, so a stored record may hold values that a conversion
 * never sees.
 */
#include "Converter/ConverterSettings.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace tavrelo::app {

namespace {

// Both lookups below read this table, so the two directions can't drift apart. The names are part
// of the stored format: after renaming one, records holding the old name no longer decode.
constexpr std::array<std::pair<ResizeKind, std::string_view>, 4> resizeKindNames{{
    {ResizeKind::original, "original"},
    {ResizeKind::maxWidth, "maxWidth"},
    {ResizeKind::maxHeight, "maxHeight"},
    {ResizeKind::fit, "fit"},
}};

bool breaksLine(char32_t scalar) {
    switch (scalar) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

} // namespace

std::string_view rawValue(ResizeKind kind) {
    for (const auto& [k, name] : resizeKindNames)
        if (k == kind) return name;
    // Reached only by a kind missing from the table. A new kind needs an entry there, or it would
    // be stored as "original".
    return "original";
}

std::optional<ResizeKind> resizeKindFromRawValue(std::string_view raw) {
    for (const auto& [k, name] : resizeKindNames)
        if (name == raw) return k;
    return std::nullopt;
}

Json ConverterSettings::toJson() const {
    Json out = Json::object();
    out["format"] = imageFormatToJson(format);
    out["quality"] = quality;
    out["lossless"] = lossless;
    out["resizeKind"] = std::string(rawValue(resizeKind));
    out["resizeWidth"] = resizeWidth;
    out["resizeHeight"] = resizeHeight;
    out["allowUpscaling"] = allowUpscaling;
    out["stripMetadata"] = stripMetadata;
    out["background"] = background.toJson();
    out["useOutputFolder"] = useOutputFolder;
    // Left out when there is no folder; decode reads this key as optional.
    if (outputFolderPath) out["outputFolderPath"] = *outputFolderPath;
    out["preserveFolderStructure"] = preserveFolderStructure;
    out["suffix"] = textToJson(suffix);
    return out;
}

ConverterSettings ConverterSettings::decode(const JsonIn& in) {
    (void)in.object();
    ConverterSettings s;
    s.format = decodeImageFormat(in["format"]);
    s.quality = in.get<double>("quality");
    s.lossless = in.get<bool>("lossless");
    const JsonIn kind = in["resizeKind"];
    const auto resize = resizeKindFromRawValue(kind.as<std::string>());
    // The dereference below relies on fail not returning.
    if (!resize) kind.fail("names no resize kind");
    s.resizeKind = *resize;
    s.resizeWidth = in.get<std::int64_t>("resizeWidth");
    s.resizeHeight = in.get<std::int64_t>("resizeHeight");
    s.allowUpscaling = in.get<bool>("allowUpscaling");
    s.stripMetadata = in.get<bool>("stripMetadata");
    s.background = in.get<RGBAColor>("background");
    s.useOutputFolder = in.get<bool>("useOutputFolder");
    s.outputFolderPath = in.getOptional<std::string>("outputFolderPath");
    s.preserveFolderStructure = in.get<bool>("preserveFolderStructure");
    s.suffix = in.get<Text>("suffix");
    return s;
}

// A missing value, one that is not data and a record that fails to decode all give the defaults,
// so one bad field discards the whole record.
ConverterSettings ConverterSettings::load(const DefaultsDomain& defaults) {
    const auto stored = defaults.value(defaultsKey);
    const std::string* bytes = stored ? stored->asData() : nullptr;
    if (!bytes) return {};
    auto decoded = decodeJsonText<ConverterSettings>(*bytes);
    if (!decoded) return {};
    return std::move(*decoded);
}

std::optional<DefaultsWriteError> ConverterSettings::save(DefaultsDomain& defaults) const {
    auto encoded = encodeRecord(*this);
    if (!encoded) return std::nullopt;
    auto written = defaults.setValue(defaultsKey, DefaultsValue::fromData(std::move(*encoded)));
    if (!written) return written.error();
    return std::nullopt;
}

ConversionOptions ConverterSettings::options() const {
    ConversionOptions o;
    o.outputFormat = format;
    o.quality = quality;
    // The stored flag survives a change to another format and counts again once webp is chosen.
    o.lossless = format == ImageFormat::webp && lossless;
    // A stored width of 0 or -5 becomes 1 here; the record itself keeps its value.
    const std::int64_t width = std::max<std::int64_t>(resizeWidth, 1);
    const std::int64_t height = std::max<std::int64_t>(resizeHeight, 1);
    switch (resizeKind) {
    case ResizeKind::original: o.resize = ResizeMode::none(); break;
    case ResizeKind::maxWidth: o.resize = ResizeMode::maxWidth(width); break;
    case ResizeKind::maxHeight: o.resize = ResizeMode::maxHeight(height); break;
    case ResizeKind::fit: o.resize = ResizeMode::fit(width, height); break;
    }
    o.allowUpscaling = allowUpscaling;
    o.metadata = stripMetadata ? MetadataPolicy::strip : MetadataPolicy::preserve;
    o.opaqueBackground = background;
    o.fileNameSuffix = sanitizedSuffix(suffix);
    return o;
}

std::string ConverterSettings::sanitizedSuffix(const Text& suffix) {
    // The separators go as scalars, not as clusters: "/" followed by a
    // combining mark is one cluster that is not equal to "/", and would
    // otherwise carry a "/" into the name.
    QString text;
    for (const char32_t scalar : QString::fromStdString(suffix.str()).toUcs4())
        if (scalar != U'/' && scalar != U':' && scalar != 0) text += QString::fromUcs4(&scalar, 1);

    QString kept;
    int clusters = 0;
    // Runs on the filtered text, since removing a separator can join its neighbours into one
    // cluster. The limit counts clusters, while start and end are UTF-16 offsets.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (clusters < suffixClusterLimit) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0 || end <= start) break;
        const QString cluster = text.mid(start, end - start);
        start = end;
        // A line break is dropped without using up the limit. The first scalar is enough, as CR LF
        // forms one cluster: "a", CR LF, "b" gives "ab" with two clusters counted.
        if (breaksLine(cluster.toUcs4().value(0))) continue;
        kept += cluster;
        ++clusters;
    }
    return kept.toStdString();
}

} // namespace tavrelo::app
