/*
 * Checks the editor's fixed tables and small value types against literal expectations, with no
 * editor model running. The tool table is walked row by row and its lookups by raw value and by
 * key must lead back to the same row, so the table and the lookups can only change together. The
 * palette is compared by index with names, colour values and shared constants. The last two tests
 * cover which images stay in use and what equality means for tabs and text edit requests.
 */
#include "Editor/EditorPalette.h"
#include "Editor/EditorTool.h"
#include "Editor/EditorTypes.h"
#include "Editor/ImageUseOrder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace tavrelo::app {
namespace {

TEST(EditorTools, RawValuesAreExactAndCaseSensitive) {
    const struct {
        std::string_view raw;
        // An empty optional stands for a raw value that names no tool; a trailing space or a
        // different case is enough to get it.
        std::optional<EditorTool> tool;
    } cases[] = {
        {"recognizeText", EditorTool::recognizeText},
        {"select", EditorTool::select},
        {"counter", EditorTool::counter},
        {"Select", std::nullopt},
        {"", std::nullopt},
        {"recognizetext", std::nullopt},
        {"select ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(editorToolFromRawValue(c.raw), c.tool) << c.raw;
    // The round trip covers the tools that the hand-written cases leave out.
    for (const auto& row : editorTools) EXPECT_EQ(editorToolFromRawValue(rawValue(row.tool)), row.tool);
}

TEST(EditorTools, ElevenToolsInTheRailsOrderWithDistinctLowerCaseKeys) {
    ASSERT_EQ(editorTools.size(), 11u);
    EXPECT_EQ(editorTools.front().tool, EditorTool::select);
    std::string keys;
    std::set<char> distinct;
    for (const auto& row : editorTools) {
        keys += row.key;
        distinct.insert(row.key);
        // std::islower is undefined for a negative char, hence the cast to unsigned char.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(row.key))) << row.rawValue;
        EXPECT_EQ(editorToolForKey(row.key), row.tool);
    }
    // The string fixes order and key at once: position 0 is v for select, position 1 is a for the
    // arrow, and so on down the labels below. Moving a row breaks it just as changing a key does.
    EXPECT_EQ(keys, "varoltpnxce");
    EXPECT_EQ(distinct.size(), 11u);
    EXPECT_EQ(editorToolForKey('z'), std::nullopt);
    EXPECT_EQ(editorToolForKey('V'), std::nullopt);

    const char* labels[] = {"Select and move",
                            "Arrow",
                            "Rectangle",
                            "Ellipse",
                            "Line",
                            "Text",
                            "Freehand",
                            "Numbering",
                            "Opaque redaction",
                            "Crop",
                            "Select text in the image"};
    const char* symbols[] = {"cursorarrow",    "arrow.up.right", "rectangle",      "circle",
                             "line.diagonal",  "textformat",     "scribble",       "1.circle",
                             "rectangle.fill", "crop",           "text.viewfinder"};
    for (std::size_t i = 0; i < editorTools.size(); ++i) {
        EXPECT_EQ(label(editorTools[i].tool), QString::fromUtf8(labels[i]));
        EXPECT_STREQ(editorTools[i].symbol, symbols[i]);
    }
}

TEST(EditorTools, PaletteHoldsEightNamedColoursSharingTheNamedConstants) {
    ASSERT_EQ(EditorPalette::colors.size(), 8u);
    ASSERT_EQ(EditorPalette::colorNames.size(), 8u);
    const struct {
        const char* name;
        RGBAColor color;
    } expected[] = {
        {"Red", {0.92, 0.2, 0.2, 1}},  {"Orange", {1, 0.58, 0, 1}}, {"Yellow", {1, 0.84, 0, 1}},
        {"Green", {0.2, 0.7, 0.3, 1}}, {"Blue", {0, 0.48, 1, 1}},   {"Purple", {0.62, 0.3, 0.86, 1}},
        {"Black", {0, 0, 0, 1}},       {"White", {1, 1, 1, 1}},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(EditorPalette::colors[i], expected[i].color) << i;
        EXPECT_EQ(EditorPalette::colorName(i), QString::fromUtf8(expected[i].name));
    }
    EXPECT_EQ(EditorPalette::colors[0], RGBAColor::kRed);
    EXPECT_EQ(EditorPalette::colors[6], RGBAColor::kBlack);
    EXPECT_EQ(EditorPalette::colors[7], RGBAColor::kWhite);
}

TEST(EditorModelImageUseOrder, KeepsTheThreeMostRecentlyUsedAndTheSelected) {
    ImageUseOrder order;
    const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random(), d = Uuid::random();
    // Touching b again moves it to the end instead of adding it twice: a, b, c, d becomes a, c, d,
    // b, oldest first.
    for (const Uuid& id : {a, b, c, d, b}) order.touch(id);
    EXPECT_EQ(order.order(), (std::vector<Uuid>{a, c, d, b}));
    // The last three are c, d and b, so a is kept only while it is the selected one.
    EXPECT_FALSE(order.keeps(a, std::nullopt));
    EXPECT_TRUE(order.keeps(a, a));
    for (const Uuid& id : {b, c, d}) EXPECT_TRUE(order.keeps(id, a));
    order.keepOnly([&](const Uuid& id) { return id != c; });
    EXPECT_EQ(order.order(), (std::vector<Uuid>{a, d, b}));
    // With c removed, three ids are left, so a is among the last three again without being
    // selected.
    EXPECT_TRUE(order.keeps(a, std::nullopt));
}

TEST(EditorModelTypes, TabsCompareByRecordAndWhetherAThumbnailIsThere) {
    const CaptureRecord record(Uuid::random(), Date(10), StoredFileReference("/a.png"), std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
    // The two images differ in size and colour on purpose: the tabs still compare equal, because
    // only the presence of a thumbnail counts.
    QImage grey(4, 4, QImage::Format_RGBX8888), white(8, 8, QImage::Format_RGBX8888);
    grey.fill(Qt::gray);
    white.fill(Qt::white);
    EXPECT_EQ((EditorTab{record, grey}), (EditorTab{record, white}));
    EXPECT_NE((EditorTab{record, grey}), (EditorTab{record, std::nullopt}));
    CaptureRecord other = record;
    other.setLastOpenedAt(Date(11));
    EXPECT_NE((EditorTab{record, std::nullopt}), (EditorTab{other, std::nullopt}));

    const TextEditRequest request{Uuid::random(), {1, 2}, std::nullopt, Text("a")};
    TextEditRequest moved = request;
    moved.point = {1, 3};
    // The request holds a random id, so only a copy can equal it.
    EXPECT_EQ(request, TextEditRequest(request));
    EXPECT_NE(request, moved);
}

} // namespace
} // namespace tavrelo::app
