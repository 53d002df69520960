/*
 * Sends a DragOutButton synthetic mouse events and checks when it makes a file, what the drag
 * carries and when it beeps. The fixture gives the button two callbacks: one counts beeps, the
 * other receives the finished QDrag, notes its URLs and formats and disposes of it, so no real
 * drag runs. A file is ready only some time after the move that asked for it, so tests press and
 * move, wait for an outcome, then release. Assertions read the recorded `drags`, `formats` and
 * `beeps`.
 */
#include "Editor/Views/DragOutButton.h"

#include "ViewsTestSupport.h"

#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

namespace {

class DragOutButtonTest : public EditorViewTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the button is built over its model.
        EditorViewTest::SetUp();
        pill = std::make_unique<DragOutButton>(
            model(), nullptr, [this] { ++beeps; },
            [this](QDrag& drag) {
                // The mime data belongs to the drag, so its contents are copied out before the
                // drag is given up. deleteLater leaves the object alive until control is back in
                // the event loop, so the code that called this can still touch it.
                drags.push_back(drag.mimeData()->urls());
                formats.push_back(drag.mimeData()->formats());
                drag.deleteLater();
            });
        pill->show();
    }
    void TearDown() override {
        pill.reset();
        h.idle();
    }

    /// Presses and moves `distance` to the right. Whether a file is asked
    /// for is decided at the move itself.
    void pressAndMove(int distance) {
        const QPoint start = pill->rect().center();
        QTest::mousePress(pill.get(), Qt::LeftButton, Qt::NoModifier, start);
        // One event per pixel: with a drag distance of 10, a call with 15 sends six moves at or
        // past the limit, which is how a second drag from one press would show up.
        for (int dx = 1; dx <= distance; ++dx) QTest::mouseMove(pill.get(), start + QPoint(dx, 0));
    }
    /// Waits until the drags, beeps and drag folders add up to `outcomes`.
    void waitForOutcomes(std::size_t outcomes) {
        // Adds started drags to beeps, so success and failure both end the wait. The test is "at
        // least", so callers check exact counts afterwards.
        ASSERT_TRUE(runUntil([&] { return drags.size() + std::size_t(beeps) >= outcomes; }));
    }
    void release() { QTest::mouseRelease(pill.get(), Qt::LeftButton, Qt::NoModifier, pill->rect().center()); }
    /// The drag folders made so far.
    QStringList dragFolders() const {
        // A Temporary folder that does not exist yet lists as empty, which counts as no drags.
        return QDir(QString::fromStdString(h.privateRoot + "/Temporary"))
            .entryList({QStringLiteral("TavreloDrag-*")}, QDir::Dirs);
    }
    QString pngOf(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // The name holds only the width, so two images of equal width would overwrite each other.
        const QString path = QString::fromStdString(h.dir.file("render-" + std::to_string(width) + ".png"));
        image.save(path, "PNG");
        return path;
    }

    std::unique_ptr<DragOutButton> pill;
    int beeps = 0;
    // One entry per drag; `formats` has the matching entry at the same index.
    std::vector<QList<QUrl>> drags;
    std::vector<QStringList> formats;
};

TEST_F(DragOutButtonTest, TheDragImageIsScaledDownToAtMost180AndHeldAtItsCentre) {
    struct Case {
        QSize image;
        QSize pixmap;
    };
    // The longer side sets the scale: 2000 x 1000 shrinks by 180/2000 to 180 x 90, and 300 x 900
    // by 180/900 to 60 x 180. 100 x 50 already fits and is not enlarged.
    for (const Case& c : {Case{{2000, 1000}, {180, 90}}, Case{{100, 50}, {100, 50}}, Case{{300, 900}, {60, 180}}}) {
        const QString path = pngOf(c.image.width(), c.image.height());
        QDrag* drag = pill->prepareDrag(path);
        EXPECT_EQ(drag->pixmap().size(), c.pixmap) << c.image.width();
        EXPECT_EQ(drag->hotSpot(), QPoint(c.pixmap.width() / 2, c.pixmap.height() / 2));
        EXPECT_EQ(drag->mimeData()->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The PNG data equals the file byte for byte; it is not encoded again from the scaled
        // pixmap.
        EXPECT_EQ(drag->mimeData()->data(QStringLiteral("image/png")), file.readAll());
        delete drag;
    }
    // A file that cannot be read: the URL alone, no image.
    QDrag* drag = pill->prepareDrag(QString::fromStdString(h.dir.file("gone.png")));
    EXPECT_FALSE(drag->mimeData()->hasFormat(QStringLiteral("image/png")));
    EXPECT_EQ(drag->mimeData()->urls().size(), 1);
    EXPECT_TRUE(drag->pixmap().isNull());
    delete drag;
}

TEST_F(DragOutButtonTest, WithoutASessionThePillIsDisabledAndNothingHappens) {
    EXPECT_FALSE(pill->isEnabled());
    EXPECT_FALSE(pill->testAttribute(Qt::WA_SetCursor));
    pressAndMove(QApplication::startDragDistance() + 5);
    release();
    EXPECT_TRUE(dragFolders().isEmpty());
    EXPECT_EQ(beeps, 0);
    // The button already exists here, so it can only learn of the session through the model.
    h.loadedCapture(1000);
    EXPECT_TRUE(pill->isEnabled()) << "follows the session";
    EXPECT_EQ(pill->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(DragOutButtonTest, APressThatMovesLessThanTheDragDistanceMakesNoFile) {
    h.loadedCapture(1000);
    pressAndMove(QApplication::startDragDistance() - 1);
    release();
    QTest::mouseClick(pill.get(), Qt::LeftButton);
    EXPECT_TRUE(dragFolders().isEmpty());
    EXPECT_TRUE(drags.empty());
}

TEST_F(DragOutButtonTest, EachDragOffersANewFileAsURLAndPNGAndOnePressStartsOneDrag) {
    h.loadedCapture(1000, 640, 400);
    pressAndMove(QApplication::startDragDistance() + 10);
    waitForOutcomes(1);
    release();
    // Exactly the drag distance is already enough. The outcome count runs on from the first drag,
    // hence 2 below.
    pressAndMove(QApplication::startDragDistance());
    waitForOutcomes(2);
    release();
    h.idle();
    ASSERT_EQ(drags.size(), 2u) << "one drag per press, however far it moves";
    ASSERT_EQ(drags[0].size(), 1);
    ASSERT_EQ(drags[1].size(), 1);
    EXPECT_NE(drags[0][0], drags[1][0]);
    EXPECT_EQ(dragFolders().size(), 2);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(drags[i][0].isLocalFile());
        EXPECT_TRUE(QFile::exists(drags[i][0].toLocalFile()));
        EXPECT_TRUE(formats[i].contains(QStringLiteral("image/png")));
    }
    EXPECT_EQ(beeps, 0);
}

TEST_F(DragOutButtonTest, AFileThatCannotBeMadeBeepsOnceAndStartsNoDrag) {
    h.loadedCapture(1000);
    h.renderFails = true;
    pressAndMove(QApplication::startDragDistance() + 10);
    waitForOutcomes(1);
    release();
    h.idle();
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(drags.empty());
}

TEST_F(DragOutButtonTest, ReleasedBeforeTheFileIsReadyNoDragStarts) {
    h.loadedCapture(1000);
    const QPoint start = pill->rect().center();
    QTest::mousePress(pill.get(), Qt::LeftButton, Qt::NoModifier, start);
    // A single jump past the limit asks for the file, and the release follows without waiting for
    // it.
    QTest::mouseMove(pill.get(), start + QPoint(QApplication::startDragDistance() + 2, 0));
    release();
    // The file is still made; no drag starts with it.
    ASSERT_TRUE(runUntil([&] { return dragFolders().size() == 1; }));
    // The folder can appear before a drag would start, so the remaining work runs out before the
    // absence of one is checked.
    h.idle();
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(DragOutButtonTest, TextsAndFocus) {
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("Drag the edited image"));
    EXPECT_EQ(pill->toolTip(),
              QStringLiteral("Drag this into another app (Slack, Mail, file manager…) to drop the edited image there"));
    EXPECT_EQ(pill->focusPolicy(), Qt::TabFocus);
}

} // namespace
