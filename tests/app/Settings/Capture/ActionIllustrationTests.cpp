/*
 * Checks the small pictures for the capture actions at three levels: the rectangles from
 * actionIllustrationGeometry, the pixels from paintActionIllustration, and the widget as
 * accessibility tools see it. The geometry is asked for with just an action and a size, and the
 * painting goes to an off-screen image, so neither needs a window. Exact numbers are given for an
 * area of 250 by 70, and a height of 54 shows which sizes follow the height alone.
 */
#include "Settings/Capture/ActionIllustration.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QPainter>

namespace tavrelo::app {
namespace {

// The tolerance absorbs rounding in products such as 0.26 × 70. The trace names the rectangle,
// because a failure is reported at a line in this helper and not at the caller's.
void expectRect(const QRectF& actual, QRectF expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(ActionIllustration, TheNumbersAt250By70) {
    const QSizeF size(250, 70);
    const auto banner = actionIllustrationGeometry(CaptureAction::notification, size);
    // The height is 0.26 × 70 = 18.2, and the right edge lies at 125 + 115 = 240, which leaves 10
    // free.
    expectRect(banner.banner, {125, 7, 115, 18.2}, "banner");
    EXPECT_NEAR(banner.bannerIcon.width(), 11.2, 1e-9);
    EXPECT_NEAR(banner.bannerIcon.height(), 11.2, 1e-9);
    EXPECT_NEAR(banner.bannerIcon.left(), 130, 1e-9); // 5 of padding
    EXPECT_NEAR(banner.bannerLine1.width(), 55, 1e-9);
    EXPECT_NEAR(banner.bannerLine2.width(), 40, 1e-9);
    // The icon ends at 130 + 11.2 = 141.2, so the line starts at 145.2.
    EXPECT_NEAR(banner.bannerLine1.left(), banner.bannerIcon.right() + 4, 1e-9);
    EXPECT_NEAR(banner.bannerLine2.top(), banner.bannerLine1.bottom() + 2, 1e-9);

    const auto editor = actionIllustrationGeometry(CaptureAction::openEditor, size);
    // Centred in the area: (250 − 180) / 2 = 35 and (70 − 50.4) / 2 = 9.8.
    expectRect(editor.window, {35, 9.8, 180, 50.4}, "window");
    // From the window: top 9.8 + 9 + 4 = 22.8, width 180 − 2 × 4 = 172, height 50.4 − 9 − 2 × 4 =
    // 33.4.
    expectRect(editor.windowScreenshot, {39, 22.8, 172, 33.4}, "screenshot: below the 9 title bar, inset 4");
    // 0.22 W × 0.18 H, centred below the title bar, moved by (0.08 W, 0.04 H).
    expectRect(editor.annotation, {125 - 27.5 + 20, 39.5 - 6.3 + 2.8, 55, 12.6}, "annotation");
    EXPECT_NEAR(editor.windowDots[0].left(), 39, 1e-9);
    EXPECT_NEAR(editor.windowDots[1].left(), 45.5, 1e-9);

    const auto preview = actionIllustrationGeometry(CaptureAction::floatingPreview, size);
    expectRect(preview.thumbnail, {155, 37.8, 80, 25.2}, "thumbnail");
    // The thumbnail inset by 3 on each side: 80 − 6 = 74 wide and 25.2 − 6 = 19.2 high.
    expectRect(preview.thumbnailImage, {158, 40.8, 74, 19.2}, "thumbnail image");
    EXPECT_NEAR(preview.thumbnailMark.width(), 32, 1e-9);
    EXPECT_NEAR(preview.thumbnailMark.height(), 7.56, 1e-9);

    const auto tray = actionIllustrationGeometry(CaptureAction::none, size);
    // A square of 0.34 × 70 = 23.8, as the factor in the next test confirms.
    EXPECT_NEAR(tray.tray.width(), 23.8, 1e-9);
    EXPECT_EQ(tray.tray.center(), QPointF(125, 35));
    // Only the action's own shapes are there.
    EXPECT_TRUE(tray.window.isNull());
    EXPECT_TRUE(editor.banner.isNull());
}

TEST(ActionIllustration, AtFiftyFourHighTheIconFollowsTheHeightOnly) {
    const auto narrow = actionIllustrationGeometry(CaptureAction::notification, QSizeF(250, 54));
    const auto wide = actionIllustrationGeometry(CaptureAction::notification, QSizeF(400, 54));
    EXPECT_NEAR(narrow.bannerIcon.width(), 0.16 * 54, 1e-9);
    // Both areas are 54 high and differ only in width. Equal icons show that the width plays no
    // part in them, while the banner and its first line must grow with it.
    EXPECT_EQ(narrow.bannerIcon.size(), wide.bannerIcon.size());
    EXPECT_GT(wide.banner.width(), narrow.banner.width());
    EXPECT_GT(wide.bannerLine1.width(), narrow.bannerLine1.width());
    EXPECT_NEAR(narrow.banner.height(), 0.26 * 54, 1e-9);
    const auto tray = actionIllustrationGeometry(CaptureAction::none, QSizeF(400, 54));
    EXPECT_NEAR(tray.tray.height(), 0.34 * 54, 1e-9);
    EXPECT_NEAR(tray.tray.width(), 0.34 * 54, 1e-9);
}

TEST(ActionIllustration, EveryActionPaintsAtBothSizesAndTheWidgetHasNoAccessibleChildren) {
    for (const qreal height : {70.0, 54.0}) {
        std::vector<QImage> images;
        for (const CaptureAction action : allCases<CaptureAction>()) {
            QImage image(250, int(height), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                // The painter lives in its own block so that it has finished with the image before
                // the pixels are read and the image is copied.
                QPainter painter(&image);
                paintActionIllustration(painter, action, QRectF(0, 0, 250, height));
            }
            // The background covers the whole area.
            EXPECT_GT(image.pixelColor(125, int(height) - 3).alpha(), 0) << int(action);
            images.push_back(image);
        }
        // Each action draws its own foreground over the same background.
        for (std::size_t i = 0; i < images.size(); ++i)
            for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
    }
    ActionIllustration widget(CaptureAction::openEditor);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->childCount(), 0);
}

} // namespace
} // namespace tavrelo::app
