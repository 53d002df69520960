/*
 * Pins down the annotation document as a value and as JSON: what is written, what is accepted
 * back, and when two documents count as equal. Shapes and styles come from small builder
 * functions, pass through encodeRecord and decodeJsonText, and are compared both as values and as
 * text. Both are needed because rectangles compare by the area they cover, so equality alone would
 * miss a changed representation. The remaining tests cover bounds, emptiness, the independence of
 * copies, and hashes that must agree with equality.
 */
#include "Models/AnnotationDocument.h"

#include "support/AnnotationBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrelo;
using namespace tavrelo::test;

namespace {

using Fields = std::array<double, 4>;

// Collects the awkward values: negative sizes, a tiny coordinate, accented text with a newline and
// a slash, a stroke without points and the smallest 64-bit number. The order matters, because
// CopiesAreIndependentValues expects an annotation with the default style at index 0 and the
// three-point stroke at index 5.
AnnotationDocument everyShapeDocument() {
    const AnnotationStyle filled = styleWith(2.5, RGBAColor{0.1, 0.2, 0.3, 0.4}, 13);
    AnnotationDocument doc = documentWith({
        annotation(arrow({1, 2}, {30.25, -4})),
        annotation(line({10, 50}, {10, 20}), filled),
        annotation(rectangle(Rect(100, 100, -40, -20))),
        annotation(ellipse(Rect(0, 0, 200, 100)), filled),
        annotation(textBox(Rect(5, 6, 70, 20), "caf\xC3\xA9\n/path")),
        annotation(freehand({{0, 0}, {1.5, 2.25}, {3, 1e-9}})),
        annotation(freehand({})),
        annotation(counter({50, 50}, std::numeric_limits<std::int64_t>::min())),
        annotation(redaction(Rect(0.1, 0.2, 0.3, 0.4)), styleWith(0, RGBAColor::kBlack)),
    });
    doc.crop = Rect(300, 200, -100, -50);
    return doc;
}

TEST(AnnotationJson, EveryShapeSurvivesEncodeAndDecodeAsHeld) {
    const AnnotationDocument doc = everyShapeDocument();
    const auto text = encodeRecord(doc);
    ASSERT_TRUE(text.hasValue()) << text.error().description;
    const auto back = decodeJsonText<AnnotationDocument>(*text);
    ASSERT_TRUE(back.hasValue()) << back.error().message();
    // Equality includes the ids and the crop, but it treats rectangles covering the same area as
    // the same.
    EXPECT_EQ(*back, doc);
    ASSERT_EQ(back->annotations->size(), doc.annotations->size());
    for (std::size_t i = 0; i < doc.annotations->size(); ++i) {
        EXPECT_EQ((*back->annotations)[i].id(), (*doc.annotations)[i].id());
        // Compares the four numbers themselves. The empty stroke has an infinite origin, which
        // still equals itself, so it needs no exception here.
        EXPECT_EQ(fieldsOf((*back->annotations)[i].bounds()), fieldsOf((*doc.annotations)[i].bounds())) << i;
    }
    // Rectangles compare by area, so check they were written and read as held.
    EXPECT_EQ(*encodeRecord(*back), *text);
    // Rectangles are written as [[x, y], [width, height]] with their signs kept: this one stays
    // 100, 100, -40, -20 and is not turned into 60, 80, 40, 20.
    EXPECT_NE(text->find(R"("rectangle":{"_0":[[100.0,100.0],[-40.0,-20.0]]})"), std::string::npos);
    EXPECT_NE(text->find(R"("crop":[[300.0,200.0],[-100.0,-50.0]])"), std::string::npos);
    // Accented letters are written as plain UTF-8, while the newline and the slash are escaped.
    EXPECT_NE(text->find(R"("string":"café\n\/path")"), std::string::npos);
    // The number must be written as an integer, since a detour through a double would lose digits
    // for other large values.
    EXPECT_NE(text->find(R"("number":-9223372036854775808)"), std::string::npos);
}

TEST(AnnotationJson, KeysOfEachRecordAreItsFieldNames) {
    const Json style = AnnotationStyle::kDefault.toJson();
    // Keys come in alphabetical order, and a missing fill colour leaves its key out instead of
    // writing null.
    EXPECT_EQ(*encodeJson(style), R"({"fontSize":24.0,"lineWidth":4.0,"opacity":1.0,)"
                                  R"("strokeColor":{"alpha":1.0,"blue":0.2,"green":0.2,"red":0.92}})");
    const Annotation a = annotation(counter({1, 2}, 3));
    EXPECT_EQ(*encodeRecord(a), R"({"id":")" + a.id().toString() +
                                    R"(","shape":{"counter":{"center":[1.0,2.0],"number":3}},"style":)" +
                                    *encodeJson(style) + "}");

    const AnnotationDocument empty(Size{800, 600});
    EXPECT_TRUE(empty.isEmpty());
    // An empty list of annotations is still written, because decoding requires the key; an absent
    // crop is left out.
    EXPECT_EQ(*encodeRecord(empty), R"({"annotations":[],"imagePixelSize":[800.0,600.0],"schemaVersion":1})");
}

// A document around one annotation whose "shape" or "style" is replaced by the test.
std::string documentText(const std::string& shape, const std::string& style = "") {
    // An empty style argument stands for the default style, so a test that varies the shape has a
    // valid document around it and a failure can only come from the shape.
    const std::string defaultStyle = *encodeJson(AnnotationStyle::kDefault.toJson());
    return R"({"schemaVersion":1,"imagePixelSize":[10,10],"annotations":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
           R"("shape":)" +
           shape + R"(,"style":)" + (style.empty() ? defaultStyle : style) + "}]}";
}

/// A text shape of `count` characters, each `character` (UTF-8).
std::string textText(std::size_t count, const std::string& character = "a") {
    std::string string;
    // Reserves bytes, not characters: the count is multiplied by the UTF-8 length of one
    // character.
    string.reserve(count * character.size());
    for (std::size_t i = 0; i < count; ++i) string += character;
    return R"({"text":{"frame":[[0,0],[10,10]],"string":")" + string + R"("}})";
}

/// A freehand shape with `count` points along a line.
std::string freehandText(std::size_t count) {
    std::string points;
    // Gives [0,3],[1,3] and so on, with x starting again at 0 after 999; the comma goes before
    // every point but the first.
    for (std::size_t i = 0; i < count; ++i) points += (i ? ",[" : "[") + std::to_string(i % 1000) + ",3]";
    return R"({"freehand":{"points":[)" + points + "]}}";
}

TEST(AnnotationJson, DecodeTable) {
    // Three variants of one style: without the optional fillColor, with it set to null, and
    // without the required fontSize.
    const std::string noFill =
        R"({"strokeColor":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"opacity":1,"fontSize":24})";
    const std::string nullFill =
        R"({"strokeColor":{"red":1,"green":0,"blue":0,"alpha":1},"fillColor":null,"lineWidth":4,"opacity":1,"fontSize":24})";
    const std::string noFontSize =
        R"({"strokeColor":{"red":1,"green":0,"blue":0,"alpha":1},"lineWidth":4,"opacity":1})";
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        // An empty path or description means that the case checks only that decoding fails, not
        // where or why.
        std::string errorPath = {};
        std::string errorDescription = {};
    };
    // A shape must hold exactly one known case key. Unknown keys are ignored, so "zzz" beside
    // "counter" is fine, but "star" alone counts as no key at all. A wrong value is reported at
    // its own path, such as annotations[0].id, and a missing key at the object that lacks it, such
    // as annotations[0].style. The point and character limits are tested at the maximum and one
    // above it, so an off-by-one in either direction shows.
    const std::vector<Case> cases = {
        {"two case keys", documentText(R"({"arrow":{"start":[0,0],"end":[1,1]},"line":{"start":[0,0],"end":[1,1]}})"),
         false, "annotations[0].shape", kInvalidNumberOfKeys},
        {"empty shape", documentText("{}"), false, "annotations[0].shape", kInvalidNumberOfKeys},
        {"only unknown keys", documentText(R"({"star":{}})"), false, "annotations[0].shape", kInvalidNumberOfKeys},
        {"counter with extra key", documentText(R"({"counter":{"center":[1,2],"number":3},"zzz":1})"), true},
        {"counter number 2.0", documentText(R"({"counter":{"center":[1,2],"number":2.0}})"), true},
        {"counter number 2.5", documentText(R"({"counter":{"center":[1,2],"number":2.5}})"), false,
         "annotations[0].shape.counter.number"},
        {"text without string", documentText(R"({"text":{"frame":[[0,0],[1,1]]}})"), false},
        {"text without frame", documentText(R"({"text":{"string":"a"}})"), false},
        {"rectangle under its case name", documentText(R"({"rectangle":{"rect":[[0,0],[1,1]]}})"), false},
        {"freehand without points", documentText(R"({"freehand":{}})"), false},
        {"freehand with the most points", documentText(freehandText(AnnotationShape::Freehand::maximumPointCount)),
         true},
        {"freehand with a point too many", documentText(freehandText(AnnotationShape::Freehand::maximumPointCount + 1)),
         false, "annotations[0].shape.freehand.points"},
        {"text with the most characters", documentText(textText(AnnotationShape::Text::maximumCharacterCount)), true},
        // Characters, not bytes: the longest text of three-byte characters still reads.
        {"text with the most characters of three bytes",
         documentText(textText(AnnotationShape::Text::maximumCharacterCount, "\u6f22")), true},
        {"text with a character too many", documentText(textText(AnnotationShape::Text::maximumCharacterCount + 1)),
         false, "annotations[0].shape.text.string"},
        {"case with null payload", documentText(R"({"arrow":null})"), false},
        {"style without fillColor", documentText(R"({"redaction":{"_0":[[0,0],[1,1]]}})", noFill), true},
        {"fillColor null", documentText(R"({"redaction":{"_0":[[0,0],[1,1]]}})", nullFill), true},
        {"style without fontSize", documentText(R"({"redaction":{"_0":[[0,0],[1,1]]}})", noFontSize), false,
         "annotations[0].style"},
        {"id not a UUID",
         R"({"schemaVersion":1,"imagePixelSize":[1,1],"annotations":[{"id":"nope","shape":{"freehand":{"points":[]}},"style":)" +
             noFill + "}]}",
         false, "annotations[0].id"},
        {"crop null", R"({"schemaVersion":1,"imagePixelSize":[1,1],"crop":null,"annotations":[]})", true},
        {"schemaVersion 1.5", R"({"schemaVersion":1.5,"imagePixelSize":[1,1],"annotations":[]})", false},
        {"no imagePixelSize", R"({"schemaVersion":1,"annotations":[]})", false},
        {"no annotations", R"({"schemaVersion":1,"imagePixelSize":[1,1]})", false},
    };
    for (const auto& c : cases) {
        const auto r = decodeJsonText<AnnotationDocument>(c.text);
        EXPECT_EQ(r.hasValue(), c.ok) << c.name;
        // An accepted case has no error to look at.
        if (r.hasValue()) continue;
        if (!c.errorPath.empty()) {
            EXPECT_EQ(r.error().path, c.errorPath) << c.name;
        }
        if (!c.errorDescription.empty()) {
            EXPECT_EQ(r.error().description, c.errorDescription) << c.name;
        }
    }
}

TEST(AnnotationJson, DecodedValuesKeepWhatWasWritten) {
    auto counterDoc =
        decodeJsonText<AnnotationDocument>(documentText(R"({"counter":{"center":[1,2],"number":2.0},"zzz":1})"));
    ASSERT_TRUE(counterDoc.hasValue());
    const auto& a = counterDoc->annotations->front();
    // The id was written in lower case in documentText and is given back in upper case.
    EXPECT_EQ(a.id().toString(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    // 2.0 was written, and the integer 2 is held; the unknown key beside the counter leaves no
    // trace.
    EXPECT_EQ(a.shape, counter({1, 2}, 2));
    EXPECT_EQ(a.style, AnnotationStyle::kDefault);

    auto nullFill = decodeJsonText<AnnotationStyle>(
        R"({"strokeColor":{"red":1,"green":0,"blue":0,"alpha":1},"fillColor":null,"lineWidth":4,"opacity":1,"fontSize":24,"x":0})");
    ASSERT_TRUE(nullFill.hasValue());
    // A null fill colour reads as no fill colour, the same as a missing key.
    EXPECT_FALSE(nullFill->fillColor.has_value());

    // A version is neither rejected nor migrated, and it takes part in equality.
    auto v7 = decodeJsonText<AnnotationDocument>(R"({"schemaVersion":7,"imagePixelSize":[10,10],"annotations":[]})");
    ASSERT_TRUE(v7.hasValue());
    EXPECT_EQ(v7->schemaVersion, 7);
    EXPECT_NE(encodeRecord(*v7)->find(R"("schemaVersion":7)"), std::string::npos);
    // Both documents have the same size and no annotations, so the version, 7 against the default
    // 1, is what makes them differ.
    EXPECT_NE(*v7, AnnotationDocument(Size{10, 10}));
}

TEST(AnnotationJson, NonFiniteNumbersCannotBeEncoded) {
    // JSON has no way to write NaN or infinity, so encoding has to fail as a whole. The three
    // documents place such a number in a style, in a point and in the image size.
    AnnotationDocument nanWidth = documentWith({annotation(line({0, 0}, {1, 1}), styleWith(NAN))});
    EXPECT_FALSE(encodeRecord(nanWidth).hasValue());
    AnnotationDocument infPoint = documentWith({annotation(freehand({{0, 0}, {INFINITY, 1}}))});
    EXPECT_FALSE(encodeRecord(infPoint).hasValue());
    AnnotationDocument nanSize(Size{NAN, 1});
    EXPECT_FALSE(encodeRecord(nanSize).hasValue());
}

TEST(AnnotationBounds, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Annotation a;
        Fields expected;
    };
    const std::vector<Case> cases = {
        {"counter fontSize 10", annotation(counter({50, 50}, 1), styleWith(4, std::nullopt, 10)), {38, 38, 24, 24}},
        {"counter fontSize 30", annotation(counter({50, 50}, 1), styleWith(4, std::nullopt, 30)), {20, 20, 60, 60}},
        {"counter ignores line width",
         annotation(counter({0, 0}, 1), styleWith(40, std::nullopt, 12)),
         {-12, -12, 24, 24}},
        {"negative rectangle", annotation(rectangle(Rect(100, 100, -40, -20))), {60, 80, 40, 20}},
        {"negative ellipse", annotation(ellipse(Rect(100, 100, -40, -20))), {60, 80, 40, 20}},
        {"negative redaction", annotation(redaction(Rect(100, 100, -40, -20))), {60, 80, 40, 20}},
        {"text frame", annotation(textBox(Rect(10, 10, -5, 5), "ignored")), {5, 10, 5, 5}},
        {"line upwards", annotation(line({10, 50}, {10, 20}), styleWith(30)), {10, 20, 0, 30}},
        {"arrow", annotation(arrow({30, 0}, {0, 40})), {0, 0, 30, 40}},
        {"freehand one point", annotation(freehand({{7, 8}})), {7, 8, 0, 0}},
        {"freehand several", annotation(freehand({{7, 8}, {-1, 20}, {3, 2}})), {-1, 2, 8, 18}},
        {"freehand empty", annotation(freehand({})), {inf, inf, 0, 0}},
    };
    // The plain numbers are compared, because equality of rectangles would also accept bounds
    // whose negative size was not turned around.
    for (const auto& c : cases) EXPECT_EQ(fieldsOf(c.a.bounds()), c.expected) << c.name;
    // The shape itself counts as equal to its turned-around form, as both cover the same area.
    EXPECT_EQ(annotation(rectangle(Rect(100, 100, -40, -20))).shape, rectangle(Rect(60, 80, 40, 20)));
}

TEST(AnnotationDocumentModel, EmptyMeansNoAnnotationsAndNoCrop) {
    AnnotationDocument doc(Size{0, 0});
    doc.schemaVersion = 9;
    EXPECT_TRUE(doc.isEmpty());
    // A crop without any area is still a crop, so the document no longer counts as empty.
    doc.crop = Rect(0, 0, 0, 0);
    EXPECT_FALSE(doc.isEmpty());
    doc.crop.reset();
    // Likewise a stroke without points is an annotation, although it has nothing to draw.
    doc.annotations.mutate().push_back(annotation(freehand({})));
    EXPECT_FALSE(doc.isEmpty());
}

TEST(AnnotationEquality, FieldByFieldWithAreaRectanglesAndCanonicalTexts) {
    // The id takes part in equality, so the annotations compared here share one; otherwise every
    // inequality below would hold for the wrong reason.
    const Uuid id = Uuid::random();
    const auto make = [&](AnnotationShape shape, AnnotationStyle style = AnnotationStyle::kDefault) {
        return Annotation{id, std::move(shape), style};
    };
    // Two differences that must not count: the rectangle is described from the opposite corner,
    // and the accented letter is one code point on one side and a letter plus a combining accent
    // on the other.
    EXPECT_EQ(make(textBox(Rect(0, 0, -10, -10), "caf\xC3\xA9")),
              make(textBox(Rect(-10, -10, 10, 10), "cafe\xCC\x81")));
    // The payloads are the same here and in the next check, so the kind of shape has to be
    // compared as well.
    EXPECT_NE(make(rectangle(Rect(0, 0, 1, 1))), make(ellipse(Rect(0, 0, 1, 1))));
    EXPECT_NE(make(arrow({0, 0}, {1, 1})), make(line({0, 0}, {1, 1})));
    EXPECT_NE(make(freehand({{0, 0}, {1, 1}})), make(freehand({{1, 1}, {0, 0}})));
    // A repeated point counts, even though it adds no length to the stroke.
    EXPECT_NE(make(freehand({{0, 0}})), make(freehand({{0, 0}, {0, 0}})));
    EXPECT_NE(make(counter({0, 0}, 1)), make(counter({0, 0}, 2)));
    EXPECT_EQ(make(counter({-0.0, 0}, 1)), make(counter({0, 0}, 1)));
    // NaN is unequal to itself, so an annotation that holds it doesn't even equal an identical
    // one.
    EXPECT_NE(make(line({NAN, 0}, {1, 1})), make(line({NAN, 0}, {1, 1})));
    // Only the fill colour differs: white on one side, none on the other.
    EXPECT_NE(make(line({0, 0}, {1, 1}), styleWith(1, RGBAColor::kWhite)), make(line({0, 0}, {1, 1}), styleWith(1)));
    // The same shape and style under another id.
    EXPECT_NE(make(line({0, 0}, {1, 1})), annotation(line({0, 0}, {1, 1})));

    AnnotationDocument a = documentWith({make(counter({0, 0}, 1))});
    AnnotationDocument b = documentWith({make(counter({0, 0}, 1))});
    EXPECT_EQ(a, b);
    b.imagePixelSize.height += 1;
    EXPECT_NE(a, b);
    // Undoes the change of height, so that the crop alone is tested next.
    b = a;
    // Starts at 10, 10 and runs back to 0, 0, which is the same area as the crop given to the
    // other document.
    b.crop = Rect(10, 10, -10, -10);
    a.crop = Rect(0, 0, 10, 10);
    EXPECT_EQ(a, b);
}

TEST(AnnotationDocumentModel, CopiesAreIndependentValues) {
    const AnnotationDocument original = everyShapeDocument();
    const std::string before = *encodeRecord(original);
    AnnotationDocument copy = original;
    // Changes are made at two depths, inside the points of one stroke and directly in another
    // annotation. Both lists are reached through mutate(), and neither change may show in the
    // original.
    auto& stroke = std::get<AnnotationShape::Freehand>(copy.annotations.mutate()[5].shape.kind);
    stroke.points.mutate().push_back({9, 9});
    copy.annotations.mutate()[0].style.lineWidth = 99;
    EXPECT_NE(copy, original);
    EXPECT_EQ(std::get<AnnotationShape::Freehand>((*original.annotations)[5].shape.kind).points->size(), 3u);
    EXPECT_EQ((*original.annotations)[0].style.lineWidth, 4);
    // The encoded text catches a change in any written field, beyond the two checked above.
    EXPECT_EQ(*encodeRecord(original), before);
}

TEST(AnnotationHashing, EqualColoursAndStylesHashAlike) {
    const RGBAColor zero{0, 0, 0, 1};
    // -0.0 equals 0.0 but has another bit pattern, so a hash taken from the raw bits would break
    // the rule that equal values hash alike.
    const RGBAColor negativeZero{-0.0, -0.0, -0.0, 1};
    ASSERT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<RGBAColor>{}(zero), std::hash<RGBAColor>{}(negativeZero));

    AnnotationStyle a = styleWith(0, zero);
    AnnotationStyle b = styleWith(-0.0, negativeZero);
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::hash<AnnotationStyle>{}(a), std::hash<AnnotationStyle>{}(b));
    // A fill of opaque black is not the same as no fill, though the line width is 0 in both.
    EXPECT_NE(a, styleWith(0));
    // Different values should practically never collide.
    EXPECT_NE(std::hash<AnnotationStyle>{}(a), std::hash<AnnotationStyle>{}(styleWith(0)));
    EXPECT_NE(std::hash<RGBAColor>{}(RGBAColor::kRed), std::hash<RGBAColor>{}(RGBAColor::kWhite));
}

} // namespace
