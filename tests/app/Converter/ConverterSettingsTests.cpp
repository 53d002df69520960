/*
 * Checks how converter settings survive storage as JSON bytes in a defaults domain, and how they
 * turn into conversion options and a cleaned file suffix. The decode test takes one full record,
 * edits a key or two per case and loads the result through an in-memory domain. Because that
 * record shares no value with the defaults, a load that fell back to them cannot pass for a good
 * one. The other tests save a record and read it back, or call options() and sanitizedSuffix()
 * directly.
 */
#include "Converter/ConverterSettings.h"

#include "Platform/MemoryDefaultsDomain.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

/// A full record that differs from the defaults in every field.
ConverterSettings everyFieldSet() {
    ConverterSettings s;
    s.format = ImageFormat::jpeg;
    s.quality = 0.5;
    s.lossless = true;
    s.resizeKind = ResizeKind::fit;
    s.resizeWidth = 640;
    s.resizeHeight = 480;
    s.allowUpscaling = true;
    s.stripMetadata = false;
    s.background = RGBAColor{0.1, 0.2, 0.3, 0.4};
    s.useOutputFolder = true;
    s.outputFolderPath = "/home/u/Out put";
    s.preserveFolderStructure = false;
    // Storage keeps the slash and the trailing space as typed; options() later drops the slash but
    // keeps the space, giving "-small ".
    s.suffix = "-small/ ";
    return s;
}

Json storedJson(const ConverterSettings& s) {
    return s.toJson();
}

// Wraps the bytes as a data value, the kind load() decodes. The same JSON stored as a string value
// loads as the defaults.
MemoryDefaultsDomain::Dictionary storing(const std::string& bytes) {
    return {{std::string(ConverterSettings::defaultsKey), DefaultsValue::fromData(bytes)}};
}

// Builds a new domain per call, so no case sees values left by another.
ConverterSettings loadedFrom(MemoryDefaultsDomain::Dictionary values) {
    const MemoryDefaultsDomain defaults(std::move(values));
    return ConverterSettings::load(defaults);
}

} // namespace

TEST(ConverterSettingsDecode, Table) {
    const ConverterSettings full = everyFieldSet();
    // Serializes the full record afresh for each edit, so a change made for one case does not
    // reach the next.
    const auto edited = [&](auto edit) {
        Json j = storedJson(full);
        edit(j);
        return storing(j.dump());
    };
    // The folder is optional: a missing or null key loads as no folder and the other fields keep
    // their stored values.
    ConverterSettings withoutFolder = full;
    withoutFolder.outputFolderPath.reset();
    struct Case {
        const char* name;
        MemoryDefaultsDomain::Dictionary stored;
        ConverterSettings expected;
    };
    // One bad field discards the whole record, not just that field. With format "gif", for
    // example, the quality also returns to its default instead of staying 0.5. Enum names are
    // case-sensitive, so "Fit" is refused, and a number is not taken for a bool.
    const std::vector<Case> cases = {
        {"nothing stored", {}, ConverterSettings{}},
        {"a string under the key",
         {{std::string(ConverterSettings::defaultsKey), DefaultsValue::fromString(storedJson(full).dump())}},
         ConverterSettings{}},
        {"a full record", storing(storedJson(full).dump()), full},
        {"no folder key", edited([](Json& j) { j.erase("outputFolderPath"); }), withoutFolder},
        {"null folder", edited([](Json& j) { j["outputFolderPath"] = nullptr; }), withoutFolder},
        {"no suffix", edited([](Json& j) { j.erase("suffix"); }), ConverterSettings{}},
        {"gif", edited([](Json& j) { j["format"] = "gif"; }), ConverterSettings{}},
        {"Fit", edited([](Json& j) { j["resizeKind"] = "Fit"; }), ConverterSettings{}},
        {"1920.5", edited([](Json& j) { j["resizeWidth"] = 1920.5; }), ConverterSettings{}},
        {"lossless 1", edited([](Json& j) { j["lossless"] = 1; }), ConverterSettings{}},
        {"background without alpha", edited([](Json& j) { j["background"].erase("alpha"); }), ConverterSettings{}},
        {"width past 64 bits", edited([](Json& j) { j["resizeWidth"] = 1e20; }), ConverterSettings{}},
        {"not JSON", storing("{\"format\":"), ConverterSettings{}},
        {"an array", storing("[]"), ConverterSettings{}},
    };
    for (const auto& c : cases) EXPECT_EQ(loadedFrom(c.stored), c.expected) << c.name;

    // The expected width differs from the record's 640, which shows that the edited 1920.0 was
    // read. The table's 1920.5 is refused because it has a fraction.
    ConverterSettings wide = full;
    wide.resizeWidth = 1920;
    EXPECT_EQ(loadedFrom(edited([](Json& j) {
                  j["resizeWidth"] = 1920.0;
                  j["somethingNew"] = {1, 2};
              })),
              wide)
        << "an integral number is an integer; an unknown key is ignored";
}

TEST(ConverterSettingsDecode, TheStoredFormIsSortedJsonData) {
    MemoryDefaultsDomain defaults;
    // save() returns an optional that is empty on success.
    EXPECT_FALSE(everyFieldSet().save(defaults).has_value());
    const auto stored = defaults.value(ConverterSettings::defaultsKey);
    ASSERT_TRUE(stored.has_value());
    const std::string* bytes = stored->asData();
    // Asserted, not just expected, because the lines below dereference the pointer.
    ASSERT_NE(bytes, nullptr);
    EXPECT_LT(bytes->find("\"allowUpscaling\""), bytes->find("\"background\""));
    EXPECT_LT(bytes->find("\"resizeWidth\""), bytes->find("\"stripMetadata\""));
    EXPECT_EQ(ConverterSettings::load(defaults), everyFieldSet());
    EXPECT_EQ(ConverterSettings{}.toJson().count("outputFolderPath"), 0u) << "written only when a folder is set";
}

TEST(ConverterOptionsAndSuffix, OptionsTable) {
    // Starts from the defaults and applies one edit, so a case sets only the fields it depends on.
    const auto with = [](auto edit) {
        ConverterSettings s;
        edit(s);
        return s.options();
    };
    // Sizes below 1 are raised to 1 when the options are built, so 0 and -5 both give a width of
    // 1.
    EXPECT_EQ(with([](auto& s) { s.resizeKind = ResizeKind::maxWidth, s.resizeWidth = 0; }).resize,
              ResizeMode::maxWidth(1));
    EXPECT_EQ(with([](auto& s) { s.resizeKind = ResizeKind::maxWidth, s.resizeWidth = -5; }).resize,
              ResizeMode::maxWidth(1));
    EXPECT_EQ(with([](auto& s) { s.resizeKind = ResizeKind::maxHeight, s.resizeHeight = 700; }).resize,
              ResizeMode::maxHeight(700));
    // Each side is raised on its own: 0 by 300 becomes 1 by 300.
    EXPECT_EQ(with([](auto& s) { s.resizeKind = ResizeKind::fit, s.resizeWidth = 0, s.resizeHeight = 300; }).resize,
              ResizeMode::fit(1, 300));
    // The original size ignores the stored width, so -3 has no effect here.
    EXPECT_EQ(with([](auto& s) { s.resizeKind = ResizeKind::original, s.resizeWidth = -3; }).resize,
              ResizeMode::none());
    // The lossless flag is dropped for jpeg and passed on for webp.
    EXPECT_FALSE(with([](auto& s) { s.format = ImageFormat::jpeg, s.lossless = true; }).lossless);
    EXPECT_TRUE(with([](auto& s) { s.format = ImageFormat::webp, s.lossless = true; }).lossless);
    EXPECT_EQ(with([](auto& s) { s.stripMetadata = false; }).metadata, MetadataPolicy::preserve);
    EXPECT_EQ(with([](auto& s) { s.quality = 7.5; }).quality, 7.5) << "handed on unclamped";

    const ConversionOptions all = everyFieldSet().options();
    // The extra parentheses are needed because braces do not stop the macro from splitting its
    // argument at commas.
    EXPECT_EQ(all, (ConversionOptions{ImageFormat::jpeg, 0.5, false, ResizeMode::fit(640, 480), true,
                                      MetadataPolicy::preserve, RGBAColor{0.1, 0.2, 0.3, 0.4}, "-small "}));
}

TEST(ConverterOptionsAndSuffix, SuffixTable) {
    const std::string letters45(45, 'x');
    std::string withSlash(41, 'y');
    // Removal has to come before the cut: 41 characters less the slash leave 40, while cutting to
    // 40 first would leave 39.
    withSlash[20] = '/';
    // Three emoji held together by joiners: five code points that count as one character towards
    // the limit of 40.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    struct Case {
        std::string typed;
        std::string expected;
    };
    // Separators, line breaks and NUL are removed, while spaces, dots and tabs stay, even at the
    // ends. The NUL case passes its length because a plain literal would stop at the NUL. The
    // family plus 39 letters makes 40, so "tail" is cut. A decomposed accent is not recomposed.
    const std::vector<Case> cases = {
        {"a/b:c", "abc"},
        {"x\r\ny", "xy"},
        {"x\ny\u2028z\u0085", "xyz"},
        {letters45, std::string(40, 'x')},
        {withSlash, std::string(40, 'y')},
        {"/:", ""},
        {std::string("a\0b", 3), "ab"},
        {" .\t-v2. ", " .\t-v2. "},
        {family + std::string(39, 'z') + "tail", family + std::string(39, 'z')},
        {"e\u0301", "e\u0301"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConverterSettings::sanitizedSuffix(Text(c.typed)), c.expected) << c.typed;

    // A "/" with a combining mark is one cluster but still a separator.
    const std::string combined = ConverterSettings::sanitizedSuffix(Text("/\u0301x"));
    EXPECT_EQ(combined.find('/'), std::string::npos) << combined;
    // The mark outlives its slash, so removal works on code points although the length limit
    // counts clusters.
    EXPECT_EQ(combined, "\u0301x");
}
