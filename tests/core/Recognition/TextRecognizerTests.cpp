#include "Recognition/TesseractEngine.h"
#include "Recognition/TextRecognizer.h"
#include "TextImage.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFontInfo>

#include <cmath>
#include <limits>
#include <thread>

using namespace tavrelo;
using test::drawTextImage;

namespace {

const std::vector<std::string> english = {"en-US"};

/// Every edge of `actual` within `tolerance` pixels of the same edge of `expected`.
void expectNear(const QRectF& actual, const QRect& expected, double tolerance, const char* what) {
    EXPECT_LE(std::abs(actual.left() - expected.left()), tolerance)
        << what << " actual " << actual.x() << "," << actual.y() << "," << actual.width() << "," << actual.height()
        << " ink " << expected.x() << "," << expected.y() << "," << expected.width() << "," << expected.height();
    EXPECT_LE(std::abs(actual.top() - expected.top()), tolerance) << what;
    EXPECT_LE(std::abs(actual.left() + actual.width() - (expected.left() + expected.width())), tolerance) << what;
    EXPECT_LE(std::abs(actual.top() + actual.height() - (expected.top() + expected.height())), tolerance) << what;
}

std::vector<std::string> texts(const RecognizedText& text) {
    std::vector<std::string> out;
    for (const RecognizedLine& line : text.lines) out.push_back(line.text.str());
    return out;
}

test::TextImage twoLines() {
    return drawTextImage({640, 200}, {{"  Hello world  ", {40, 60}}, {"Quiet brown fox", {40, 140}}});
}

TEST(TextRecognizerFixture, DrawsInDejaVuSans) {
    EXPECT_EQ(QFontInfo(twoLines().font).family(), "DejaVu Sans");
}

TEST(TextRecognizer, RegionsWithoutUsableAreaAreRefusedBeforeReading) {
    const QImage image = twoLines().image;
    std::stop_source cancelled;
    cancelled.request_stop(); // no reading may start, so cancellation is never looked at
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QImage image;
        std::optional<QRectF> region;
    };
    const std::vector<Case> cases = {
        {"1 x 300", image, QRectF(10, 10, 1, 300)},
        {"300 x 1.5", image, QRectF(10, 10, 300, 1.5)},
        {"wholly outside", image, QRectF(700, 10, 50, 50)},
        {"outside above, negative size", image, QRectF(10, -5, 50, -50)},
        {"touching the right edge", image, QRectF(640, 0, 20, 20)},
        {"not a number", image, QRectF(nan, 0, 20, 20)},
        {"null image", QImage(), std::nullopt},
        {"one pixel high image", QImage(400, 1, QImage::Format_RGB32), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto result = TextRecognizer::recognize(c.image, c.region, english, cancelled.get_token());
        ASSERT_FALSE(result.hasValue()) << c.name;
        EXPECT_EQ(result.error(), TextRecognitionError::emptyRegion()) << c.name;
    }
}

TEST(TextRecognizer, ReadsLinesTrimmedWithBoxesAroundTheInk) {
    const test::TextImage fixture = twoLines();
    const auto result = TextRecognizer::recognize(fixture.image, std::nullopt, english);
    ASSERT_TRUE(result.hasValue()) << result.error().reason();
    ASSERT_EQ(texts(*result), (std::vector<std::string>{"Hello world", "Quiet brown fox"}));
    EXPECT_EQ(result->string(), Text("Hello world\nQuiet brown fox"));
    EXPECT_FALSE(result->isEmpty());
    for (std::size_t i = 0; i < 2; ++i) {
        expectNear(result->lines[i].bounds, fixture.ink(i), 4, fixture.lines[i].text.toUtf8().constData());
        EXPECT_GT(result->lines[i].confidence, 0.5f);
        EXPECT_LE(result->lines[i].confidence, 1.0f);
    }
}

TEST(TextRecognizer, RegionGivesBoundsInWholeImagePixels) {
    const test::TextImage fixture = twoLines();
    const QRect second = fixture.ink(1);
    const QRectF region(second.left() - 12, second.top() - 10, second.width() + 24, second.height() + 20);
    // The same area given with negative width and height.
    const QRectF flipped(region.right(), region.bottom(), -region.width(), -region.height());
    for (const QRectF& r : {region, flipped}) {
        const auto result = TextRecognizer::recognize(fixture.image, r, english);
        ASSERT_TRUE(result.hasValue()) << result.error().reason();
        ASSERT_EQ(texts(*result), std::vector<std::string>{"Quiet brown fox"});
        expectNear(result->lines[0].bounds, second, 4, "second line");
    }
}

TEST(TextRecognizer, ReadsSmallLightTextOnADarkGround) {
    // User-interface text at normal density in a dark theme: the engine reads it
    // inverted and enlarged; boxes still come back in pixels of the image.
    const test::TextImage fixture =
        drawTextImage({360, 100}, {{"Invoice 00417.pdf", {14, 34}}, {"Size 4.7 MB on 10.0.0.1", {14, 74}}}, 13, true);
    const auto whole = TextRecognizer::recognize(fixture.image, std::nullopt, english);
    ASSERT_TRUE(whole.hasValue()) << whole.error().reason();
    ASSERT_EQ(texts(*whole), (std::vector<std::string>{"Invoice 00417.pdf", "Size 4.7 MB on 10.0.0.1"}));
    for (std::size_t i = 0; i < 2; ++i) expectNear(whole->lines[i].bounds, fixture.ink(i), 3, "dark line");

    const QRect second = fixture.ink(1);
    const auto part = TextRecognizer::recognize(fixture.image, QRectF(second.adjusted(-6, -6, 6, 6)), english);
    ASSERT_TRUE(part.hasValue()) << part.error().reason();
    ASSERT_EQ(texts(*part), std::vector<std::string>{"Size 4.7 MB on 10.0.0.1"});
    expectNear(part->lines[0].bounds, second, 3, "dark line in a region");
}

TEST(TextRecognizer, MissingLanguageDataIsAFailure) {
    const test::TempDir empty;
    const test::ScopedEnvironment prefix("TESSDATA_PREFIX", empty.path());
    test::LogCapture log;
    std::optional<Expected<RecognizedText, TextRecognitionError>> result;
    // A thread of its own has no recogniser loaded yet.
    std::thread([&] { result = TextRecognizer::recognize(twoLines().image, std::nullopt, english); }).join();
    ASSERT_FALSE(result->hasValue());
    EXPECT_EQ(result->error().kind(), TextRecognitionError::Kind::failed);
    EXPECT_NE(result->error().reason().find("eng"), std::string::npos);
    EXPECT_EQ(log.messages("app").size(), 1u);
}

TEST(TextRecognizer, BlankImageHasNoLines) {
    QImage blank(320, 160, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto result = TextRecognizer::recognize(blank, std::nullopt, english);
    ASSERT_TRUE(result.hasValue()) << result.error().reason();
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(result->string(), Text(""));
}

TEST(TextRecognizer, ReadingTheSameImageAgainGivesTheSameResult) {
    const test::TextImage first = twoLines();
    const test::TextImage other = drawTextImage({500, 120}, {{"Jumps over 1234 lazy dogs", {20, 70}}}, 22);
    const auto before = TextRecognizer::recognize(first.image, std::nullopt, english);
    ASSERT_TRUE(TextRecognizer::recognize(other.image, std::nullopt, english).hasValue());
    const auto after = TextRecognizer::recognize(first.image, std::nullopt, english);
    ASSERT_TRUE(before.hasValue() && after.hasValue());
    EXPECT_EQ(*before, *after);
}

TEST(TextRecognizer, CancelledBeforeReadingGivesCancellation) {
    std::stop_source source;
    source.request_stop();
    const auto result = TextRecognizer::recognize(twoLines().image, std::nullopt, english, source.get_token());
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), TextRecognitionError::cancelled());
    const auto regions = TextRecognizer::findSensitiveDataInRendered(twoLines().image, {}, english, source.get_token());
    ASSERT_FALSE(regions.hasValue());
    EXPECT_EQ(regions.error(), TextRecognitionError::cancelled());
}

TEST(TesseractEngine, CancellingWhileReadingStopsAndDropsTheLines) {
    const test::TextImage fixture = twoLines();
    auto engine = detail::TesseractEngine::forThisThread("eng", detail::LanguageCorrection::on);
    ASSERT_TRUE(engine.hasValue()) << engine.error().reason();

    std::stop_source source;
    int checks = 0;
    detail::OcrOptions options;
    options.onCancelCheck = [&] {
        ++checks;
        source.request_stop(); // the user cancels once the engine is busy reading
    };
    const auto cancelled = (*engine)->recognize(fixture.image, fixture.image.rect(), source.get_token(), options);
    EXPECT_GT(checks, 0);
    ASSERT_FALSE(cancelled.hasValue());
    EXPECT_EQ(cancelled.error(), TextRecognitionError::cancelled());

    // The engine stays usable for the next image.
    const auto next = (*engine)->recognize(fixture.image, fixture.image.rect(), {});
    ASSERT_TRUE(next.hasValue());
    EXPECT_EQ(next->size(), 2u);
}

TEST(TextRecognizer, NeverLogsWhatItReads) {
    test::LogCapture log;
    const test::TextImage fixture =
        drawTextImage({900, 200}, {{"Mail ada@example.org", {30, 60}}, {"Key AKIAIOSFODNN7EXAMPLE", {30, 140}}});
    ASSERT_TRUE(TextRecognizer::recognize(fixture.image, std::nullopt, english).hasValue());
    const auto regions = TextRecognizer::findSensitiveDataInRendered(fixture.image, {}, english);
    ASSERT_TRUE(regions.hasValue());
    EXPECT_FALSE(regions->empty());
    for (const test::LogLine& line : log.lines()) {
        for (const char* secret : {"ada", "example", "AKIA", "Mail", "Key"})
            EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    }
}

TEST(TextRecognizer, FindsSensitiveDataAroundItsCharactersInSourcePixels) {
    const test::TextImage fixture = drawTextImage({960, 330}, {
                                                                  {"Mail ada@example.org today", {30, 60}},
                                                                  {"Card 4111 1111 1111 1111", {30, 140}},
                                                                  {"Host 10.0.0.1 is up", {30, 220}},
                                                                  {"Nothing to hide here", {30, 300}},
                                                              });
    struct Expected {
        SensitiveDataKind kind;
        QRect ink;
    };
    const std::vector<Expected> expected = {
        {SensitiveDataKind::email, fixture.ink(0, 5, 20)},
        {SensitiveDataKind::card, fixture.ink(1, 5, 24)},
        {SensitiveDataKind::ipAddress, fixture.ink(2, 5, 13)},
    };
    for (const QPoint origin : {QPoint(0, 0), QPoint(100, 50)}) {
        const auto regions = TextRecognizer::findSensitiveDataInRendered(fixture.image, origin, english);
        ASSERT_TRUE(regions.hasValue()) << regions.error().reason();
        ASSERT_EQ(regions->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const SensitiveRegion& region = (*regions)[i];
            EXPECT_EQ(region.kind, expected[i].kind);
            const QRect ink = expected[i].ink.translated(origin);
            // Covers all of the match's ink, grown by at least the padding, and
            // not much more: not the whole line.
            EXPECT_TRUE(region.bounds.contains(ink.adjusted(-2, -2, 2, 2))) << rawValue(region.kind);
            expectNear(QRectF(region.bounds), ink, 14, rawValue(region.kind).data());
        }
    }
}

} // namespace
