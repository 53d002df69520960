/*
 * Checks the value types that describe a conversion: output formats, resize modes, the full
 * options, errors and warnings. Most tests are tables that push a value through its raw string or
 * JSON form and back, then feed in near misses that must be refused. The rest check that equality
 * sees payloads and nested fields, and that quality is brought into the range 0 to 1. The exact
 * spellings matter because encoding and decoding both depend on them.
 */
#include "ImageProcessing/ConversionError.h"
#include "ImageProcessing/ConversionOptions.h"
#include "ImageProcessing/ConversionResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrelo;

namespace {

TEST(ImageFormat, RawValueExtensionIdentifierAndQualityTable) {
    struct Case {
        ImageFormat format;
        // The raw value is the JSON spelling and can differ from the file extension: jpeg is
        // written "jpeg" but its files end in "jpg".
        const char* raw;
        const char* extension;
        const char* identifier;
        bool quality;
    };
    const std::vector<Case> cases = {
        {ImageFormat::png, "png", "png", "public.png", false},
        {ImageFormat::jpeg, "jpeg", "jpg", "public.jpeg", true},
        {ImageFormat::webp, "webp", "webp", "org.webmproject.webp", true},
        {ImageFormat::heic, "heic", "heic", "public.heic", true},
        {ImageFormat::tiff, "tiff", "tiff", "public.tiff", false},
    };
    // Keeps the indexing below in range, and makes a format added without a row here fail the
    // test.
    ASSERT_EQ(kAllImageFormats.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(kAllImageFormats[i], c.format) << "declaration order";
        EXPECT_EQ(rawValue(c.format), c.raw);
        EXPECT_EQ(preferredFileExtension(c.format), c.extension);
        EXPECT_EQ(typeIdentifier(c.format), c.identifier);
        EXPECT_EQ(supportsQuality(c.format), c.quality) << c.raw;
        EXPECT_EQ(imageFormatFromRawValue(c.raw), c.format);
        // Goes through actual JSON text, so the format must come out as a bare string such as
        // "png".
        EXPECT_EQ(*decodeJsonText<Json>(*encodeJson(imageFormatToJson(c.format))), Json(c.raw));
    }
    // Matching is exact: extensions, other letter case and related names are not raw values.
    for (const char* invalid : {"jpg", "PNG", "Jpeg", "", "tif", "heif"})
        EXPECT_FALSE(imageFormatFromRawValue(invalid).has_value()) << invalid;
}

TEST(ResizeMode, DecodeTable) {
    struct Case {
        const char* json;
        std::optional<ResizeMode> expected;
        // Set only where the message itself matters; when null, a row just requires that decoding
        // fails.
        const char* error = nullptr;
    };
    // Unknown keys are ignored, so "none" beside "extra" decodes, but exactly one known case must
    // be present: two or zero give the key count error. Numbers must be whole, yet their range is
    // not checked, so -3 passes. The fit case needs its width and height labels, not positions,
    // and "none" must hold an object.
    const std::vector<Case> cases = {
        {R"({"maxWidth":{"_0":800}})", ResizeMode::maxWidth(800)},
        {R"({"maxHeight":{"_0":-3}})", ResizeMode::maxHeight(-3)},
        {R"({"fit":{"width":100,"height":50}})", ResizeMode::fit(100, 50)},
        {R"({"none":{},"extra":1})", ResizeMode::none()},
        {R"({"maxWidth":{"_0":800},"fit":{"width":1,"height":1}})", std::nullopt, kInvalidNumberOfKeys},
        {R"({})", std::nullopt, kInvalidNumberOfKeys},
        {R"({"maxWidth":{"_0":1.5}})", std::nullopt},
        {R"({"maxWidth":{}})", std::nullopt},
        {R"({"fit":{"width":1}})", std::nullopt},
        {R"({"fit":{"_0":1,"_1":2}})", std::nullopt},
        {R"({"none":1})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeJsonText<ResizeMode>(c.json);
        // An assertion, because the lines below read either the value or the error, and which one
        // exists depends on this result.
        ASSERT_EQ(decoded.hasValue(), c.expected.has_value()) << c.json;
        if (c.expected) {
            EXPECT_EQ(*decoded, *c.expected) << c.json;
        }
        if (c.error) {
            EXPECT_EQ(decoded.error().description, c.error) << c.json;
        }
    }
}

TEST(ResizeMode, EncodesEachCaseUnderItsNameAndFitUnderItsLabels) {
    EXPECT_EQ(*encodeJson(ResizeMode::none().toJson()), R"({"none":{}})");
    EXPECT_EQ(*encodeJson(ResizeMode::maxWidth(800).toJson()), R"({"maxWidth":{"_0":800}})");
    EXPECT_EQ(*encodeJson(ResizeMode::maxHeight(5).toJson()), R"({"maxHeight":{"_0":5}})");
    // Keys come out in alphabetical order, so height precedes width although fit takes the width
    // first.
    EXPECT_EQ(*encodeJson(ResizeMode::fit(100, 50).toJson()), R"({"fit":{"height":50,"width":100}})");
    // The same number under a different case must not compare equal.
    EXPECT_NE(ResizeMode::maxWidth(5), ResizeMode::maxHeight(5));
}

// The values are given by position and must follow the member order of ConversionOptions. The
// equality test changes single fields away from these values, so setting quality to 0.81 or
// lossless to true here would turn one of its changes into no change.
ConversionOptions sampleOptions() {
    return {ImageFormat::webp,          0.8,     false, ResizeMode::fit(1600, 900), true, MetadataPolicy::preserve,
            RGBAColor{1, 0.5, 0.25, 1}, "-small"};
}

TEST(ConversionOptions, RoundTripsAndRequiresEveryKey) {
    const ConversionOptions options = sampleOptions();
    const Json json = options.toJson();
    EXPECT_EQ(*decodeJson<ConversionOptions>(json), options);
    for (const char* key : {"outputFormat", "quality", "lossless", "resize", "allowUpscaling", "metadata",
                            "opaqueBackground", "fileNameSuffix"}) {
        // A fresh copy for each key, so exactly one is absent each time and no field can quietly
        // fall back to a default.
        Json missing = json;
        missing.erase(key);
        EXPECT_FALSE(decodeJson<ConversionOptions>(missing).hasValue()) << key;
    }
    Json extra = json;
    extra["unknown"] = 1;
    EXPECT_EQ(*decodeJson<ConversionOptions>(extra), options);
    Json badFormat = json;
    // The file extension is not the raw value, which is "jpeg", so the whole decode fails.
    badFormat["outputFormat"] = "jpg";
    EXPECT_FALSE(decodeJson<ConversionOptions>(badFormat).hasValue());
    Json badPolicy = json;
    badPolicy["metadata"] = "keep";
    EXPECT_FALSE(decodeJson<ConversionOptions>(badPolicy).hasValue());
}

TEST(ConversionOptions, EqualityComparesEveryFieldDownToTheBackgroundAlpha) {
    const ConversionOptions base = sampleOptions();
    // Applies one change to a copy of the base and reports whether the two now differ. The auto
    // parameter lets each call pass its own lambda.
    auto differ = [&](auto change) {
        ConversionOptions o = base;
        change(o);
        return o != base;
    };
    EXPECT_TRUE(differ([](auto& o) { o.opaqueBackground.alpha = 0.5; }));
    EXPECT_TRUE(differ([](auto& o) { o.fileNameSuffix = ""; }));
    EXPECT_TRUE(differ([](auto& o) { o.resize = ResizeMode::fit(1600, 901); }));
    EXPECT_TRUE(differ([](auto& o) { o.quality = 0.81; }));
    EXPECT_TRUE(differ([](auto& o) { o.lossless = true; }));
    // The control case: an untouched copy must equal the base, or the checks above would prove
    // nothing.
    EXPECT_FALSE(differ([](auto&) {}));
}

TEST(ConversionError, EqualityIncludesTheFormatPayload) {
    EXPECT_NE(ConversionError::unsupportedOutputFormat(ImageFormat::webp),
              ConversionError::unsupportedOutputFormat(ImageFormat::png));
    EXPECT_EQ(ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp),
              ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
    // Same format, different kind of error: the payload alone does not make two errors equal.
    EXPECT_NE(ConversionError::unsupportedOutputFormat(ImageFormat::webp),
              ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp));
    EXPECT_EQ(ConversionError::cancelled(), ConversionError::cancelled());
    EXPECT_NE(ConversionError::cancelled(), ConversionError::encodingFailed());
    EXPECT_EQ(describe(ConversionError::unsupportedOutputFormat(ImageFormat::heic)), "unsupportedOutputFormat(heic)");
}

TEST(ConversionOptions, QualityClampTable) {
    // NaN compares false with every number, so a plain min and max clamp could let it through; the
    // table expects 1 for it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<double, double>> cases = {{-0.2, 0},
                                                          {0, 0},
                                                          {0.8, 0.8},
                                                          {0.999, 0.999},
                                                          {1, 1},
                                                          {1.7, 1},
                                                          {nan, 1},
                                                          {-std::numeric_limits<double>::infinity(), 0},
                                                          {std::numeric_limits<double>::infinity(), 1}};
    // Compared exactly, so values already in range, such as 0.999, must come back unrounded.
    for (const auto& [in, out] : cases) EXPECT_EQ(clampedQuality(in), out) << in;
}

TEST(ConversionWarning, RawValues) {
    // Each warning must survive the trip to its raw string and back.
    for (auto w : {ConversionWarning::metadataNotPreserved, ConversionWarning::colorProfileConvertedToSRGB})
        EXPECT_EQ(conversionWarningFromRawValue(rawValue(w)), w);
    EXPECT_EQ(rawValue(ConversionWarning::colorProfileConvertedToSRGB), "colorProfileConvertedToSRGB");
    // Lookup is case-sensitive: the all-lowercase spelling finds nothing.
    EXPECT_FALSE(conversionWarningFromRawValue("metadatanotpreserved").has_value());
}

} // namespace
