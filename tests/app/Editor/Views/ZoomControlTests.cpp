/*
 * Drives the zoom pill against an editor model and checks the link in both directions: what the
 * model holds appears in the pill's texts, and a click on the pill comes back as a zoom request on
 * the model. The fixture builds the pill on the model that EditorViewTest supplies, so a test
 * changes the model or its captures first and reads the widget afterwards. The last two tests hold
 * the panel to one fixed size while its texts grow.
 */
#include "Editor/Views/ZoomControl.h"

#include "Editor/EditorShortcuts.h"
#include "UI/Kit/IconButton.h"
#include "ViewsTestSupport.h"

#include <QLabel>
#include <QLayout>
#include <QTest>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

namespace {

class ZoomControlTest : public EditorViewTest {
protected:
    // The base set-up has to run before model() is used to build the pill.
    void SetUp() override {
        EditorViewTest::SetUp();
        pill = std::make_unique<ZoomControl>(model());
        pill->show();
    }
    // Destroys the pill while the fixture and the model it was built on still exist.
    void TearDown() override { pill.reset(); }
    std::unique_ptr<ZoomControl> pill;
};

TEST_F(ZoomControlTest, ThePixelSizeFollowsTheSelectedTabAndIsAbsentWithoutASession) {
    EXPECT_TRUE(pill->pixelSize()->isHidden()) << "no tab";
    EXPECT_EQ(pill->percentButton()->text(), QStringLiteral("100%"));

    const CaptureRecord wide = h.loadedCapture(1000, 1920, 1080);
    EXPECT_FALSE(pill->pixelSize()->isHidden());
    EXPECT_EQ(pill->pixelSize()->text(), QStringLiteral("1920 \u00D7 1080"));
    EXPECT_EQ(pill->pixelSize()->accessibleName(), QStringLiteral("1920 \u00D7 1080 px"));

    // Another tab whose image is still loading: no size until it has loaded.
    const CaptureRecord small = h.addCapture(2000, 640, 480);
    h.reload();
    // Closing the images before the selection holds the load back, so the state between selecting
    // a tab and having its session can be read. Once they are open again, runUntil() waits for the
    // session.
    h.images.close();
    model().select(small.id());
    EXPECT_TRUE(pill->pixelSize()->isHidden());
    h.images.open();
    runUntil([&] { return model().currentSession() != nullptr; });
    EXPECT_EQ(pill->pixelSize()->text(), QStringLiteral("640 \u00D7 480"));
    // Going back to the first tab must bring its size back: the text follows the selection, not
    // the latest load.
    h.selectLoaded(wide.id());
    EXPECT_EQ(pill->pixelSize()->text(), QStringLiteral("1920 \u00D7 1080"));
}

TEST_F(ZoomControlTest, EveryButtonPostsItsRequestWithTheNextSerial) {
    struct Case {
        QAbstractButton* button;
        EditorModel::ZoomKind kind;
    };
    // Fit is listed twice on purpose: the second request has the same kind as the first, so only
    // the serial tells them apart.
    const Case cases[] = {
        {pill->fitButton(), EditorModel::ZoomKind::fit},
        {pill->fitButton(), EditorModel::ZoomKind::fit},
        {pill->zoomInButton(), EditorModel::ZoomKind::zoomIn},
        {pill->zoomOutButton(), EditorModel::ZoomKind::zoomOut},
        {pill->percentButton(), EditorModel::ZoomKind::actualSize},
    };
    for (const Case& c : cases) {
        // Read before each click, so the check is relative: after a request with serial 4 the
        // click must leave serial 5.
        const std::int64_t serial = model().zoomRequest().serial;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(model().zoomRequest(), (EditorModel::ZoomRequest{c.kind, serial + 1}))
            << c.button->accessibleName().toStdString();
    }
}

TEST_F(ZoomControlTest, ThePercentageShowsTheReportedZoomAndAlwaysAsksForActualSize) {
    model().reportZoom(0.42);
    EXPECT_EQ(pill->percentButton()->text(), QStringLiteral("42%"));
    // The accessible name tells what a click does, so it stays the same while the visible text
    // follows the zoom.
    EXPECT_EQ(pill->percentButton()->accessibleName(), QStringLiteral("Actual Size"));
    QTest::mouseClick(pill->percentButton(), Qt::LeftButton);
    EXPECT_EQ(model().zoomRequest().kind, EditorModel::ZoomKind::actualSize);
    model().reportZoom(1.0);
    EXPECT_EQ(pill->percentButton()->text(), QStringLiteral("100%"));
    QTest::mouseClick(pill->percentButton(), Qt::LeftButton);
    EXPECT_EQ(model().zoomRequest().kind, EditorModel::ZoomKind::actualSize);
}

TEST_F(ZoomControlTest, HelpTextsNameTheKeysAndThePanelKeepsItsSize) {
    EXPECT_EQ(pill->zoomOutButton()->toolTip(), QStringLiteral("Zoom Out (Ctrl+-)"));
    EXPECT_EQ(pill->percentButton()->toolTip(), QStringLiteral("Actual Size (Ctrl+0)"));
    EXPECT_EQ(pill->zoomInButton()->toolTip(), QStringLiteral("Zoom In (Ctrl++)"));
    EXPECT_EQ(pill->fitButton()->toolTip(), QStringLiteral("Zoom to fit"));
    // Each text quotes the key the command is bound to, from the one table.
    using EditorShortcuts::Command;
    const std::pair<QAbstractButton*, Command> quoted[] = {
        {pill->zoomOutButton(), Command::zoomOut},
        {pill->percentButton(), Command::actualSize},
        {pill->zoomInButton(), Command::zoomIn},
    };
    for (const auto& [button, command] : quoted)
        EXPECT_TRUE(button->toolTip().endsWith(QLatin1Char('(') + EditorShortcuts::text(command) + QLatin1Char(')')))
            << button->toolTip().toStdString();
    // The widest size a capture is likely to have, without decoding one.
    h.loadedCapture(1000, 20, 20);
    // Only the recorded pixel size is overwritten, on a session made from a 20 by 20 image.
    model().edit([](AnnotationSession& s) {
        s.apply([](AnnotationDocument& d) { d.imagePixelSize = {20480, 11520}; });
    });
    ASSERT_EQ(pill->pixelSize()->text(), QStringLiteral("20480 \u00D7 11520"));
    // A changed text only marks the layout as stale. Activating it applies the new geometry now
    // instead of on a later event.
    pill->layout()->activate();
    // The widget is larger than its panel by the shadow margins, which is why the buttons below
    // are compared with panelRect().
    EXPECT_EQ(pill->size(), ZoomControl::panelSize.grownBy(FloatingPanelFrame::shadowMargins()));
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(pill->zoomOutButton()), pill->percentButton(),
          static_cast<QAbstractButton*>(pill->zoomInButton()), static_cast<QAbstractButton*>(pill->fitButton())}) {
        // Tab reaches the buttons, but a click on one does not take the keyboard focus.
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
        EXPECT_LE(b->geometry().right(), pill->panelRect().right()) << "inside the panel";
    }
}

TEST_F(ZoomControlTest, ThePixelSizeKeepsItsRoomBeforeTheMinusButtonAndIsNeverCut) {
    h.loadedCapture(1000, 20, 20);
    struct Case {
        Size size;
        int room; // the least room between the text and the minus button
    };
    const Case cases[] = {
        {{1920, 1080}, ZoomControl::pixelSizeRoom},
        {{9999, 8888}, ZoomControl::pixelSizeRoom},
        // The widest size a capture is likely to have: the fixed panel gives up gap, not text.
        {{20480, 11520}, 2},
    };
    for (const Case& c : cases) {
        model().edit([&](AnnotationSession& s) { s.apply([&](AnnotationDocument& d) { d.imagePixelSize = c.size; }); });
        pill->layout()->activate();
        const QLabel* label = pill->pixelSize();
        // Measured with the label's own font, so the check holds for whatever font the machine
        // has.
        const int text = label->fontMetrics().horizontalAdvance(label->text());
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->contentsRect().width(), text) << "the text whole";
        // The gap runs from the end of the text, not of the label: a label at x 12 with no inset
        // and a text 90 wide ends at 102, so a button at x 110 leaves 8.
        EXPECT_GE(pill->zoomOutButton()->x() - (label->x() + label->contentsRect().left() + text), c.room);
        EXPECT_LE(pill->fitButton()->geometry().right(), pill->panelRect().right() - 10) << "the padding kept";
        EXPECT_EQ(pill->size(), ZoomControl::panelSize.grownBy(FloatingPanelFrame::shadowMargins()));
    }
}

} // namespace
