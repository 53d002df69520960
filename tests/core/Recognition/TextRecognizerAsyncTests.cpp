#include "Async/MemoryReturn.h"
#include "Recognition/TesseractEngine.h"
#include "Recognition/TextRecognizerAsync.h"
#include "TextImage.h"
#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

using namespace tavrelo;
using TextRecognizer::Flattener;

namespace {

/// Stands in for the annotation renderer: keeps the crop's whole-pixel area
/// (what the renderer shows) and records that it ran.
Flattener croppingFlattener(std::atomic<int>* calls = nullptr) {
    return [calls](const QImage& image, const AnnotationDocument& document) -> Expected<QImage, std::string> {
        if (calls) ++*calls;
        if (!document.crop) return image;
        const Rect r = document.crop->standardized().integral();
        return image.copy(QRect(int(r.x), int(r.y), int(r.width), int(r.height)));
    };
}

void expectNear(const QRectF& actual, const QRect& expected, double tolerance) {
    EXPECT_LE(std::abs(actual.left() - expected.left()), tolerance);
    EXPECT_LE(std::abs(actual.top() - expected.top()), tolerance);
    EXPECT_LE(std::abs(actual.right() - (expected.left() + expected.width())), tolerance);
    EXPECT_LE(std::abs(actual.bottom() - (expected.top() + expected.height())), tolerance);
}

// Source image 700 x 500; the document keeps (100, 50, 400, 300).
const AnnotationDocument cropped(Size{700, 500}, Rect(100, 50, 400, 300));

TEST(RecognitionCropOrigin, IsTheVisibleCropsWholePixelOrigin) {
    struct Case {
        const char* name;
        std::optional<Rect> crop;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"no crop", std::nullopt, {0, 0}},
        {"inside", Rect(100, 50, 400, 300), {100, 50}},
        {"negative size", Rect(500, 350, -400, -300), {100, 50}},
        {"fractional edges round outwards", Rect(100.5, 50.7, 300, 200), {100, 50}},
        {"partly outside", Rect(-20, -10, 100, 100), {0, 0}},
        {"partly outside at the far side", Rect(650, 450, 100, 100), {650, 450}},
        {"wholly outside", Rect(800, 600, 10, 10), {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextRecognizer::cropOrigin(AnnotationDocument(Size{700, 500}, c.crop), QSize(700, 500)), c.expected)
            << c.name;
}

TEST(TextRecognizerAsync, RecognisesTheRegionOfTheCroppedImageInRenderedPixels) {
    // The region (150, 80, 200, 100) of the source is (50, 30, 200, 100) of the rendered image.
    const test::TextImage source =
        test::drawTextImage({700, 500}, {{"Alpha beta", {160, 140}}, {"Gamma delta", {160, 300}}}, 24);
    auto task = TextRecognizer::recognizeFlattened(source.image, cropped, QRectF(150, 80, 200, 100));
    const auto result = test::runUntilDone(std::move(task));
    ASSERT_TRUE(result.hasValue()) << result.error().reason();
    ASSERT_EQ(result->lines.size(), 1u);
    EXPECT_EQ(result->lines[0].text, Text("Alpha beta"));
    expectNear(result->lines[0].bounds, source.ink(0).translated(-100, -50), 4);
}

TEST(TextRecognizerAsync, FindsSensitiveDataInSourcePixels) {
    const test::TextImage source = test::drawTextImage(
        {700, 500}, {{"Mail ada@example.org", {120, 140}}, {"Mail bob@example.org", {120, 450}}}, 24);
    auto task = TextRecognizer::findSensitiveData(source.image, cropped, {"en-US"});
    const auto regions = test::runUntilDone(std::move(task));
    ASSERT_TRUE(regions.hasValue()) << regions.error().reason();
    // The second address lies outside the crop.
    ASSERT_EQ(regions->size(), 1u);
    EXPECT_EQ((*regions)[0].kind, SensitiveDataKind::email);
    EXPECT_TRUE((*regions)[0].bounds.contains(source.ink(0, 5, 20)));
    expectNear(QRectF((*regions)[0].bounds), source.ink(0, 5, 20), 10);
}

TEST(TextRecognizerAsync, TextUnderARedactionOrOutsideTheCropIsNotRead) {
    const test::TextImage source = test::drawTextImage(
        {700, 500}, {{"Alpha beta", {160, 140}}, {"Mail ada@example.org", {120, 260}}, {"Outside", {20, 480}}}, 24);
    AnnotationDocument document = cropped;
    const QRect cover = source.ink(1).adjusted(-4, -4, 4, 4);
    document.annotations.mutate().push_back(
        test::annotation(test::redaction(Rect(cover.x(), cover.y(), cover.width(), cover.height()))));
    const auto text = test::runUntilDone(TextRecognizer::recognizeFlattened(source.image, document, std::nullopt));
    ASSERT_TRUE(text.hasValue()) << text.error().reason();
    EXPECT_EQ(text->string(), Text("Alpha beta"));
    const auto regions = test::runUntilDone(TextRecognizer::findSensitiveData(source.image, document, {"en-US"}));
    ASSERT_TRUE(regions.hasValue()) << regions.error().reason();
    EXPECT_TRUE(regions->empty());
}

TEST(TextRecognizerAsync, RenderingFailureIsReportedByItsCaseName) {
    const Flattener failing = [](const QImage&, const AnnotationDocument&) -> Expected<QImage, std::string> {
        return unexpected(std::string("contextCreationFailed"));
    };
    const QImage image = test::drawTextImage({200, 80}, {{"Hi", {10, 50}}}).image;
    const auto text = test::runUntilDone(TextRecognizer::recognizeFlattened(failing, image, cropped, std::nullopt));
    ASSERT_FALSE(text.hasValue());
    EXPECT_EQ(text.error(), TextRecognitionError::failed("contextCreationFailed"));
    const auto regions = test::runUntilDone(TextRecognizer::findSensitiveData(failing, image, cropped, {"en-US"}));
    ASSERT_FALSE(regions.hasValue());
    EXPECT_EQ(regions.error(), TextRecognitionError::failed("contextCreationFailed"));
}

TEST(TextRecognizerAsync, CancellationEndsTheCallWithoutResults) {
    const QImage image = test::drawTextImage({300, 80}, {{"ada@example.org", {10, 50}}}).image;
    std::atomic<int> calls = 0;

    std::stop_source before;
    before.request_stop();
    const auto early = test::runUntilDone(TextRecognizer::recognizeFlattened(
        croppingFlattener(&calls), image, AnnotationDocument(), {}, before.get_token()));
    ASSERT_FALSE(early.hasValue());
    EXPECT_EQ(early.error(), TextRecognitionError::cancelled());
    EXPECT_EQ(calls, 0); // no work was queued

    // Cancelled while the work runs.
    std::stop_source during;
    const Flattener cancelling = [&](const QImage& i, const AnnotationDocument&) -> Expected<QImage, std::string> {
        during.request_stop();
        return i;
    };
    const auto late = test::runUntilDone(
        TextRecognizer::findSensitiveData(cancelling, image, AnnotationDocument(), {"en-US"}, during.get_token()));
    ASSERT_FALSE(late.hasValue());
    EXPECT_EQ(late.error(), TextRecognitionError::cancelled());
}

QCoro::Task<std::pair<QThread*, QThread*>> workAndResumeThreads() {
    std::atomic<QThread*> worker = nullptr;
    const Flattener recordThread = [&](const QImage& i, const AnnotationDocument&) -> Expected<QImage, std::string> {
        worker = QThread::currentThread();
        return i;
    };
    QImage blank(64, 32, QImage::Format_RGB32);
    blank.fill(Qt::white);
    (void)co_await TextRecognizer::recognizeFlattened(recordThread, blank, AnnotationDocument(), std::nullopt);
    co_return std::pair<QThread*, QThread*>{worker.load(), QThread::currentThread()};
}

TEST(TextRecognizerAsync, WorksOnTheRecognitionPoolAndResumesOnTheCallersThread) {
    const auto [worker, resumed] = test::runUntilDone(workAndResumeThreads());
    EXPECT_NE(worker, QCoreApplication::instance()->thread());
    EXPECT_EQ(resumed, QCoreApplication::instance()->thread());
}

TEST(RecognitionWarmUp, StartsOnceWhateverTheNumberOfCallers) {
    TextRecognizer::detail::StartOnce once;
    std::atomic<int> started = 0;
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&] {
            if (once.begin()) ++started;
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(once.begin());

    // The real warm-up returns at once and may be called again.
    TextRecognizer::warmUp();
    TextRecognizer::warmUp();
    TextRecognizer::recognitionPool().waitForDone();
}

TEST(RecognitionWarmUp, ReleasingEndsTheLoadedRecognisersAndTheNextWarmUpLoadsThemAgain) {
    using tavrelo::detail::TesseractEngine;
    // From a process where no warm-up counts as started: an earlier test may
    // have warmed up, and its recognisers may have gone with their threads.
    TextRecognizer::releaseEngines();
    ASSERT_TRUE(test::runUntil([] { return TesseractEngine::loadedCount() == 0; }));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TextRecognizer::warmUp();
        ASSERT_TRUE(test::runUntil([] { return TesseractEngine::loadedCount() > 0; }));
        const unsigned long long trims = freeMemoryReturns();
        TextRecognizer::releaseEngines();
        EXPECT_TRUE(test::runUntil([] { return TesseractEngine::loadedCount() == 0; }));
        // The freed model is handed back to the system after it went.
        EXPECT_TRUE(test::runUntil([&] { return freeMemoryReturns() > trims; }));
    }
    TextRecognizer::recognitionPool().waitForDone();
}

} // namespace
