/*
 * Runs real recognition on drawn images and checks that every character's box lands where the
 * character was drawn. The direct reading, the flattened reading of a cropped document and the
 * plain text reading are held against each other or against the fixture's ink. Cancelling, images
 * too small to read and reading on several threads are covered too. The last test feeds hand-made
 * symbols to the layout step, where exact numbers can be expected.
 */
#include "Recognition/TesseractEngine.h"
#include "Recognition/TextRecognizer.h"
#include "Recognition/TextRecognizerAsync.h"
#include "TextImage.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <latch>
#include <optional>
#include <set>

using namespace tavrelo;
using test::drawTextImage;

namespace {

const std::vector<std::string> englishOnly = {"en-US"};

std::string describe(const QRectF& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

/// Each character box lies inside its line's box, the boxes of a line follow
/// each other from left to right, and a character of two units has its box at
/// both.
void expectOrderedInsideTheLine(const TextLayoutLine& line) {
    // There is one entry for each UTF-16 unit, spaces included. The loop below indexes by that, so
    // a different size must end the helper here.
    ASSERT_EQ(line.characterBoxes.size(), std::size_t(line.text.size())) << line.text.toStdString();
    // One pixel of slack on each side, so rounding at the edges of the line does not fail the
    // check.
    const QRectF within = line.bounds.adjusted(-1, -1, 1, 1);
    std::optional<QRectF> previous;
    for (qsizetype i = 0; i < line.text.size(); ++i) {
        const std::optional<QRectF>& box = line.characterBoxes[std::size_t(i)];
        // Spaces, and only spaces, have no box.
        EXPECT_EQ(box.has_value(), !line.text[i].isSpace()) << line.text.toStdString() << " at " << i;
        if (!box) continue;
        EXPECT_TRUE(within.contains(*box)) << describe(*box) << " outside " << describe(line.bounds);
        if (previous) {
            // Equal left edges are allowed, since both units of a two-unit character carry the
            // same box.
            EXPECT_GE(box->left(), previous->left()) << line.text.toStdString() << " at " << i;
        }
        previous = box;
    }
}

TEST(TextLayoutRead, KeepsEachCharactersBoxInsideItsLineFromLeftToRight) {
    const test::TextImage fixture =
        drawTextImage({1000, 200}, {{"Mail jane.doe@example.com", {40, 70}}, {"Second line 42", {40, 150}}});
    const auto layout = TextRecognizer::readLayout(fixture.image, englishOnly);
    ASSERT_TRUE(layout.hasValue()) << layout.error().reason();
    ASSERT_EQ(layout->lines.size(), 2u);
    EXPECT_EQ(layout->lines[0].text, "Mail jane.doe@example.com");
    EXPECT_EQ(layout->lines[1].text, "Second line 42");
    for (const TextLayoutLine& line : layout->lines) expectOrderedInsideTheLine(line);

    // "@" sits between its neighbours, on its own ink.
    const TextLayoutLine& mail = layout->lines[0];
    const qsizetype at = mail.text.indexOf(u'@');
    // Both neighbours of "@" are letters, so the three boxes can be taken without checking for a
    // missing one.
    const QRectF before = *mail.characterBoxes[std::size_t(at - 1)];
    const QRectF sign = *mail.characterBoxes[std::size_t(at)];
    const QRectF after = *mail.characterBoxes[std::size_t(at + 1)];
    // Neighbouring boxes may overlap by up to two pixels, as recognised edges do not fall exactly
    // on the drawn ones.
    EXPECT_LE(before.right(), sign.left() + 2);
    EXPECT_LE(sign.right(), after.left() + 2);
    const QRect ink = fixture.ink(0, at, at + 1);
    // Compares with the pixels actually drawn, so boxes in the right order but shifted along the
    // line would still fail.
    EXPECT_LE(std::abs(sign.center().x() - ink.center().x()), 3) << describe(sign);

    // The same lines and line boxes as the plain reading.
    const auto plain = TextRecognizer::recognize(fixture.image, std::nullopt, englishOnly);
    ASSERT_TRUE(plain.hasValue());
    ASSERT_EQ(plain->lines.size(), layout->lines.size());
    for (std::size_t i = 0; i < plain->lines.size(); ++i) {
        EXPECT_EQ(plain->lines[i].text.toQString(), layout->lines[i].text);
        EXPECT_EQ(plain->lines[i].bounds, layout->lines[i].bounds);
    }
}

TEST(TextLayoutRead, AStopBeforeTheReadEndsCancelled) {
    const test::TextImage fixture = drawTextImage({400, 100}, {{"Stop here", {20, 60}}});
    std::stop_source source;
    // The stop is requested before either reading begins, so the outcome does not depend on
    // timing.
    source.request_stop();
    const auto layout = TextRecognizer::readLayout(fixture.image, englishOnly, source.get_token());
    ASSERT_FALSE(layout.hasValue());
    EXPECT_EQ(layout.error(), TextRecognitionError::cancelled());

    // The flattened reading is asynchronous and has to be run to its end here. It must report the
    // same error as the direct one.
    const auto flattened = test::runUntilDone(
        TextRecognizer::readLayoutFlattened(fixture.image, AnnotationDocument(Size{400, 100}), source.get_token()));
    ASSERT_FALSE(flattened.hasValue());
    EXPECT_EQ(flattened.error(), TextRecognitionError::cancelled());
}

TEST(TextLayoutRead, AnImageWithoutUsableAreaHasNoLines) {
    // One pixel of width is too little to read, but that is a success with no lines, not an error.
    const auto layout = TextRecognizer::readLayout(QImage(1, 40, QImage::Format_RGB32), englishOnly);
    ASSERT_TRUE(layout.hasValue());
    EXPECT_TRUE(layout->lines.empty());
}

TEST(TextLayoutRead, FlattenedReadingGivesBoxesInRenderedPixels) {
    // A 900 x 300 capture cropped to (100, 50, 700, 200): the text lies at (140, 110) in
    // the source and at (40, 60) in the render.
    QImage source(900, 300, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::white);
    // Drawn at the size of the crop and pasted at the crop's origin, so the ink measured in this
    // image is already in the coordinates of the render.
    const test::TextImage drawn = drawTextImage({700, 200}, {{"Cropped words here", {40, 60}}});
    {
        // The painter lives in its own block, so painting on the source has ended before the
        // source is read.
        QPainter painter(&source);
        painter.drawImage(QPoint(100, 50), drawn.image);
    }
    const AnnotationDocument document(Size{900, 300}, Rect(100, 50, 700, 200));
    const auto layout = test::runUntilDone(TextRecognizer::readLayoutFlattened(source, document));
    ASSERT_TRUE(layout.hasValue()) << layout.error().reason();
    ASSERT_EQ(layout->lines.size(), 1u);
    EXPECT_EQ(layout->lines[0].text, "Cropped words here");
    const QRect ink = drawn.ink(0, 0, 1);
    const QRectF c = *layout->lines[0].characterBoxes[0];
    // A box given in source pixels would be off by the crop's origin, 100 across and 50 down, far
    // beyond the three pixels allowed.
    EXPECT_LE(std::abs(c.left() - ink.left()), 3) << describe(c);
    EXPECT_LE(std::abs(c.top() - ink.top()), 3) << describe(c);
}

// One image read again and again, on this thread and on the recognition
// pool's threads at once, gives the same text and the same boxes to the
// pixel, so a selection made on one reading holds on the next; and the
// address is read exactly, with every character's box.
TEST(TextLayoutRead, TheSameImageReadsTheSameEveryTimeOnEveryThread) {
    const QString address = QStringLiteral("jane.doe@example.com");
    const test::TextImage fixture = drawTextImage({880, 130}, {{address, {30, 90}}}, 64);
    struct Reading {
        Expected<TextLayout, TextRecognitionError> layout;
        Expected<RecognizedText, TextRecognitionError> text;
        QThread* thread;
    };
    // Does both kinds of reading and notes the thread they ran on, which is how the test later
    // proves that several threads took part.
    auto read = [&] {
        return Reading{TextRecognizer::readLayout(fixture.image, englishOnly),
                       TextRecognizer::recognize(fixture.image, std::nullopt, englishOnly), QThread::currentThread()};
    };

    const Reading first = read();
    ASSERT_TRUE(first.layout.hasValue()) << first.layout.error().reason();
    ASSERT_TRUE(first.text.hasValue()) << first.text.error().reason();
    ASSERT_EQ(first.layout->lines.size(), 1u);
    const TextLayoutLine& line = first.layout->lines[0];
    EXPECT_EQ(line.text, address);
    ASSERT_EQ(line.characterBoxes.size(), std::size_t(address.size()));
    for (std::size_t i = 0; i < line.characterBoxes.size(); ++i) EXPECT_TRUE(line.characterBoxes[i]) << i;
    EXPECT_EQ(first.text->string(), Text(address.toStdString()));

    // Four more on the pool; the first two (or as many as it has threads)
    // meet before reading, so they read at the same time on different threads.
    QThreadPool& pool = TextRecognizer::recognitionPool();
    // Never more than the pool has threads: with a single thread, a task waiting for a second one
    // would block the pool for good.
    const int together = std::min(2, pool.maxThreadCount());
    constexpr int count = 4;
    std::latch meet(together);
    std::latch finished(count);
    // Sized before the tasks start, so each task writes only its own slot and the vector needs no
    // lock.
    std::vector<std::optional<Reading>> again(count);
    for (int i = 0; i < count; ++i)
        pool.start([&, i] {
            // Tasks held here each occupy a thread until the others arrive, which forces them onto
            // different ones.
            if (i < together) meet.arrive_and_wait();
            again[std::size_t(i)] = read();
            finished.count_down();
        });
    // The tasks refer to local variables, so all of them must be done before the results are read
    // or the test is left.
    finished.wait();

    std::set<QThread*> threads;
    for (const std::optional<Reading>& reading : again) {
        ASSERT_TRUE(reading.has_value());
        ASSERT_TRUE(reading->layout.hasValue()) << reading->layout.error().reason();
        ASSERT_TRUE(reading->text.hasValue()) << reading->text.error().reason();
        EXPECT_EQ(*reading->layout, *first.layout);
        EXPECT_EQ(*reading->text, *first.text);
        threads.insert(reading->thread);
    }
    // The pool must not have used the calling thread, or the comparison with the first reading
    // would say less.
    EXPECT_FALSE(threads.count(first.thread));
    EXPECT_GE(int(threads.size()), together);
}

// Trimming removes three units in front and one behind, so "a" moves from offset 3 to 0. The six
// units left give six entries: two letters, an empty one for the space, "c", and the emoji's box
// twice.
TEST(TextLayoutLine, CountsOffsetsAfterTheTrimAndKeepsWholeLinesWhoseCharactersDoNotLineUp) {
    detail::OcrLine line;
    line.text = "\t  ab c😀 ";
    line.box = QRect(0, 0, 100, 20);
    line.symbols = {{"a", QRect(10, 0, 10, 20)},
                    {"b", QRect(20, 0, 10, 20)},
                    {"c", QRect(40, 0, 10, 20)},
                    {"😀", QRect(50, 0, 16, 20)}};
    const std::optional<TextLayoutLine> laid = detail::layoutLine(line);
    ASSERT_TRUE(laid.has_value());
    EXPECT_EQ(laid->text, "ab c😀");
    // Trimming shortens the text only; the bounds stay those of the whole line.
    EXPECT_EQ(laid->bounds, QRectF(0, 0, 100, 20));
    const std::vector<std::optional<QRectF>> expected = {
        QRectF(10, 0, 10, 20), QRectF(20, 0, 10, 20), std::nullopt,
        QRectF(40, 0, 10, 20), QRectF(50, 0, 16, 20), QRectF(50, 0, 16, 20),
    };
    EXPECT_EQ(laid->characterBoxes, expected);

    detail::OcrLine mismatched = line;
    // One symbol that does not match the text makes the placing of all of them doubtful. The line
    // is kept with its text, and the list of boxes is empty instead of partly filled.
    mismatched.symbols[2].text = "x";
    const std::optional<TextLayoutLine> whole = detail::layoutLine(mismatched);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->text, "ab c😀");
    EXPECT_TRUE(whole->characterBoxes.empty());

    // A line of nothing but white space gives no layout line at all, rather than one with empty
    // text.
    detail::OcrLine blank;
    blank.text = " \t ";
    EXPECT_FALSE(detail::layoutLine(blank).has_value());
}

} // namespace
