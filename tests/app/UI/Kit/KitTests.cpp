/*
 * Checks the kit's widgets by their sizes, their state and the pixels they draw. Most drawing
 * tests take a picture of a widget and compare a probed pixel with a theme colour or with the same
 * widget in another state. The colour scheme, the application palette and the animation switch are
 * shared by the whole process, so the fixture resets the first two before each test, and the
 * spinner test turns animations back on itself.
 */
#include "UI/Kit/Animations.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SegmentedControl.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/ToolbarSeparator.h"
#include "UI/Theme.h"

#include "support/AsyncTest.h"
#include "support/WidgetPicture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tavrelo::app;

namespace {

class Kit : public ::testing::Test {
protected:
    // Needed before each test because the pill test leaves the scheme and the palette dark.
    void SetUp() override {
        Theme::setCurrentScheme(ColorScheme::light);
        QApplication::setPalette(Theme::palette(ColorScheme::light));
    }
};

// Sends the enter event straight to the widget, so no real pointer has to move and the widget need
// not be on screen.
void hover(QWidget& widget) {
    const QPointF inside(widget.width() / 2.0, widget.height() / 2.0);
    QEnterEvent enter(inside, inside, inside);
    QApplication::sendEvent(&widget, &enter);
}

// The largest difference in a single channel, not a sum: colours that are off by 2 in red and by 1
// in blue are 2 apart.
int distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

TEST_F(Kit, AnIconButtonIsItsSizeWideAndTwoLessHigh) {
    for (const int size : {24, 28, 30, 34}) {
        IconButton button("plus", size);
        EXPECT_EQ(button.size(), QSize(size, size - 2));
        EXPECT_EQ(tavrelo::test::picture(button).size(), QSize(size, size - 2));
    }
}

TEST_F(Kit, ADisabledIconButtonNeverShowsTheHoverFill) {
    // Probed near the left edge, away from the icon.
    IconButton plain("plus", 34);
    IconButton hovered("plus", 34);
    IconButton disabled("plus", 34);
    disabled.setEnabled(false);
    hover(hovered);
    hover(disabled);
    // Shows that the enter event got through; otherwise an unchanged pixel would prove nothing
    // about the disabled state.
    ASSERT_TRUE(disabled.isHovered());
    const QPoint probe(3, 16);
    const QRgb background = tavrelo::test::picture(plain).pixel(probe);
    // The control for the check below: on an enabled button the same probe must see the fill.
    EXPECT_GT(distance(tavrelo::test::picture(hovered).pixel(probe), background), 3) << "the probe sees a hover fill";
    EXPECT_EQ(tavrelo::test::picture(disabled).pixel(probe), background);
}

TEST_F(Kit, AnActiveIconButtonKeepsTheSelectionFillWhenHovered) {
    IconButton active("plus", 30);
    active.setActive(true);
    IconButton activeHovered("plus", 30);
    activeHovered.setActive(true);
    hover(activeHovered);
    // The whole pictures are compared, so a hover effect anywhere on the active button would fail.
    EXPECT_EQ(tavrelo::test::picture(active), tavrelo::test::picture(activeHovered));
}

// A linear blend of each channel, alpha included. With 255 under, 0 over and an amount of 0.45, a
// channel becomes 255 × 0.55 = 140.25, rounded to 140.
QRgb mix(QRgb under, QRgb over, double amount) {
    auto channel = [&](int a, int b) { return qRound(a * (1 - amount) + b * amount); };
    return qRgba(channel(qRed(under), qRed(over)), channel(qGreen(under), qGreen(over)),
                 channel(qBlue(under), qBlue(over)), channel(qAlpha(under), qAlpha(over)));
}

// Probes just inside the left end at half height, where the rounded end is at its widest.
QRgb pillFill(PillButton& pill) {
    const QRect r = pill.pillRect();
    return tavrelo::test::picture(pill).pixel(r.left() + 4, r.center().y());
}

TEST_F(Kit, AHoveredProminentPillKeepsTheAccentAndANormalOneRises) {
    PillButton prominent("Save", "square.and.arrow.down", true);
    hover(prominent);
    EXPECT_LE(distance(pillFill(prominent), Theme::accent().rgba()), 1);

    // The panel and raised colours are both white in the light scheme, so a rise can only be seen
    // in the dark one.
    Theme::setCurrentScheme(ColorScheme::dark);
    QApplication::setPalette(Theme::palette(ColorScheme::dark));
    PillButton normal("Copy", "doc.on.doc", false);
    // Taken before the hover, since the same pill is used for both states.
    const QRgb resting = pillFill(normal);
    hover(normal);
    EXPECT_LE(distance(resting, Theme::color(ThemeColor::panel).rgba()), 1);
    EXPECT_LE(distance(pillFill(normal), Theme::color(ThemeColor::raised).rgba()), 1);
}

TEST_F(Kit, ADisabledPillIsTheEnabledOneAtFortyFivePercentPressedOrNot) {
    PillButton enabled("Save", {}, true);
    PillButton disabled("Save", {}, true);
    disabled.setEnabled(false);
    PillButton disabledDown("Save", {}, true);
    disabledDown.setEnabled(false);
    disabledDown.setDown(true);
    const QRgb fill = pillFill(enabled);
    // The left edge of the widget serves as the background that the faded fill is blended over.
    const QRgb background = tavrelo::test::picture(enabled).pixel(0, enabled.height() / 2);
    EXPECT_LE(distance(pillFill(disabled), mix(background, fill, 0.45)), 2);
    // The two fades must not multiply: a pressed, disabled pill stays at 0.45 instead of dropping
    // to 0.8 × 0.45 = 0.36.
    EXPECT_EQ(pillFill(disabledDown), pillFill(disabled));
    // Pressed while enabled: 0.8.
    PillButton down("Save", {}, true);
    down.setDown(true);
    EXPECT_LE(distance(pillFill(down), mix(background, fill, 0.8)), 2);
}

TEST_F(Kit, APillLabelIsNeverSqueezed) {
    PillButton pill("Add Images…", "plus");
    // With the minimum equal to the preferred size, a layout cannot shrink the pill below its
    // label.
    EXPECT_EQ(pill.minimumSizeHint(), pill.sizeHint());
    EXPECT_EQ(pill.pillRect().height(), 28);
}

TEST_F(Kit, AFloatingPanelKeepsItsShadowInsideItsGeometry) {
    FloatingPanelFrame frame(12);
    frame.resize(200, 100);
    // The margins are 12 on each side, 8 above and 16 below: 200 - 24 = 176 wide and 100 - 8 - 16
    // = 76 high. The larger one below leaves room for the shadow.
    EXPECT_EQ(frame.panelRect(), QRect(12, 8, 176, 76));
    const QImage image = tavrelo::test::picture(frame);
    const QRect panel = frame.panelRect();
    EXPECT_EQ(image.pixel(panel.center()), Theme::color(ThemeColor::panel).rgba());
    // Below the panel the shadow shows; in the top corner of the frame it has faded out.
    EXPECT_GT(qAlpha(image.pixel(panel.center().x(), panel.bottom() + 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST_F(Kit, ASeparatorIsAHairlineWithRoomOnBothSides) {
    ToolbarSeparator separator;
    EXPECT_EQ(separator.size(), QSize(9, 18));
    const QImage image = tavrelo::test::picture(separator);
    // The line is column 4 of 9, with four columns on either side; its two neighbours must match
    // each other and differ from it.
    EXPECT_NE(image.pixel(4, 9), image.pixel(3, 9));
    EXPECT_EQ(image.pixel(3, 9), image.pixel(5, 9));
}

TEST_F(Kit, ASegmentedControlSignalsOnlyClicksThatChangeTheSelection) {
    SegmentedControl control({"PNG", "JPEG", "WebP"});
    control.resize(control.sizeHint());
    control.show();
    QSignalSpy changed(&control, &SegmentedControl::selectionChanged);
    // Clearing a selection is allowed and sends no signal, as the count of 1 after the first click
    // shows.
    control.setSelectedIndex(std::nullopt);
    EXPECT_FALSE(control.selectedIndex());

    QTest::mouseClick(control.segment(1), Qt::LeftButton);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    // A click on the segment already chosen changes nothing, so the count stays.
    QTest::mouseClick(control.segment(1), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);

    // Selections set from code are silent: after this one and the clearing that follows, the count
    // is still 1.
    control.setSelectedIndex(2);
    EXPECT_EQ(control.selectedIndex(), 2);
    control.setSelectedIndex(std::nullopt);
    EXPECT_FALSE(control.selectedIndex());
    for (int i = 0; i < control.count(); ++i) EXPECT_FALSE(control.segment(i)->isChecked());
    EXPECT_EQ(changed.count(), 1);

    // Segment 1 was chosen earlier, but the selection has been cleared since, so this click is a
    // change and signals.
    QTest::mouseClick(control.segment(1), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(control.selectedIndex(), 1);
}

TEST_F(Kit, ASpinnerRunsOnlyWhileVisibleAndHoldsStillWithAnimationsOff) {
    Spinner spinner;
    EXPECT_EQ(spinner.size(), QSize(16, 16));
    EXPECT_FALSE(spinner.isSpinning());
    spinner.show();
    EXPECT_TRUE(spinner.isSpinning());
    spinner.hide();
    EXPECT_FALSE(spinner.isSpinning());

    Animations::setEnabled(false);
    spinner.show();
    EXPECT_FALSE(spinner.isSpinning());
    const QImage first = tavrelo::test::picture(spinner);
    // Time enough for a running spinner to move on; the picture must still be the same afterwards.
    ASSERT_TRUE(tavrelo::test::runPast(std::chrono::milliseconds(80)));
    EXPECT_EQ(tavrelo::test::picture(spinner), first);
    // The switch is static, so leaving it off would stop the spinners of later tests.
    Animations::setEnabled(true);
}

TEST_F(Kit, AnElidedLabelKeepsBothEndsAndHasATooltipOnlyWhenElided) {
    const QString path = "/home/alice/Pictures/Screenshots/Screenshot 2026-01-05 at 15.04.12.png";
    ElidedLabel label(path);
    label.resize(label.sizeHint());
    label.show(); // a hidden widget gets its resize events only when shown
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
    // Too narrow for the path, so the middle gives way to an ellipsis while the start and the file
    // extension stay readable.
    label.resize(160, label.height());
    ASSERT_TRUE(label.isElided());
    EXPECT_TRUE(label.shownText().startsWith("/home"));
    EXPECT_TRUE(label.shownText().endsWith(".png"));
    EXPECT_TRUE(label.shownText().contains(QChar(0x2026)));
    EXPECT_EQ(label.toolTip(), path);
    // Growing back must also remove the tooltip, not only restore the text.
    label.resize(label.sizeHint());
    EXPECT_TRUE(label.toolTip().isEmpty());
}

} // namespace
