#include "Editor/Views/ZoomControl.h"

#include "UI/Kit/IconButton.h"
#include "ViewsTestSupport.h"

#include <QLabel>
#include <QTest>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

namespace {

class ZoomControlTest : public EditorViewTest {
protected:
    void SetUp() override {
        EditorViewTest::SetUp();
        pill = std::make_unique<ZoomControl>(model());
        pill->show();
    }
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
    h.images.close();
    model().select(small.id());
    EXPECT_TRUE(pill->pixelSize()->isHidden());
    h.images.open();
    runUntil([&] { return model().currentSession() != nullptr; });
    EXPECT_EQ(pill->pixelSize()->text(), QStringLiteral("640 \u00D7 480"));
    h.selectLoaded(wide.id());
    EXPECT_EQ(pill->pixelSize()->text(), QStringLiteral("1920 \u00D7 1080"));
}

TEST_F(ZoomControlTest, EveryButtonPostsItsRequestWithTheNextSerial) {
    struct Case {
        QAbstractButton* button;
        EditorModel::ZoomKind kind;
    };
    const Case cases[] = {
        {pill->fitButton(), EditorModel::ZoomKind::fit},
        {pill->fitButton(), EditorModel::ZoomKind::fit},
        {pill->zoomInButton(), EditorModel::ZoomKind::zoomIn},
        {pill->zoomOutButton(), EditorModel::ZoomKind::zoomOut},
        {pill->percentButton(), EditorModel::ZoomKind::actualSize},
    };
    for (const Case& c : cases) {
        const std::int64_t serial = model().zoomRequest().serial;
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(model().zoomRequest(), (EditorModel::ZoomRequest{c.kind, serial + 1}))
            << c.button->accessibleName().toStdString();
    }
}

TEST_F(ZoomControlTest, ThePercentageShowsTheReportedZoomAndAlwaysAsksForActualSize) {
    model().reportZoom(0.42);
    EXPECT_EQ(pill->percentButton()->text(), QStringLiteral("42%"));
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
    // The widest size a capture is likely to have, without decoding one.
    h.loadedCapture(1000, 20, 20);
    model().edit([](AnnotationSession& s) {
        s.apply([](AnnotationDocument& d) { d.imagePixelSize = {20480, 11520}; });
    });
    ASSERT_EQ(pill->pixelSize()->text(), QStringLiteral("20480 \u00D7 11520"));
    EXPECT_EQ(pill->size(), ZoomControl::panelSize.grownBy(FloatingPanelFrame::shadowMargins()));
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(pill->zoomOutButton()), pill->percentButton(),
          static_cast<QAbstractButton*>(pill->zoomInButton()), static_cast<QAbstractButton*>(pill->fitButton())}) {
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
        EXPECT_LE(b->geometry().right(), pill->panelRect().right()) << "inside the panel";
    }
}

} // namespace
