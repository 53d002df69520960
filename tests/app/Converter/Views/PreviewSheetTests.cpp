/*
 * Checks the sheet that compares an original image with its converted result, from its static text
 * and checkerboard helpers up to the shown window. Previews are filled in by hand, so no
 * conversion runs. Some tests give one straight to a sheet; the closing test sets it on the model,
 * whose view opens the sheet, and expects closing to clear the model's preview again.
 */
#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterPreviewSheet.h"
#include "UI/Kit/PillButton.h"

#include <QLabel>

#include <limits>

namespace tavrelo::test {
namespace {

using app::CheckerboardBackground;
using app::ConverterPreviewSheet;

TEST(ConverterPreviewSheetText, DimensionsCutTowardZero) {
    // 1919.6 gives 1919, where rounding would give 1920. NaN and negative sides become 0, as
    // converting NaN to an integer is undefined.
    EXPECT_EQ(ConverterPreviewSheet::dimensions(QSizeF(1919.6, 1080.2)), "1919×1080 px");
    EXPECT_EQ(ConverterPreviewSheet::dimensions(QSizeF(std::numeric_limits<double>::quiet_NaN(), -3)), "0×0 px");
}

TEST(ConverterPreviewSheetText, CheckerSquaresStartFilledAtTheTopLeft) {
    using Squares = std::vector<std::pair<int, int>>;
    // Pairs are (row, column), filled where their sum is even. With squares of 10, a 25×15 area
    // has columns 0 to 2 and rows 0 and 1, and the squares cut off at the edges count too.
    EXPECT_EQ(CheckerboardBackground::checkerSquares(QSizeF(25, 15)), (Squares{{0, 0}, {0, 2}, {1, 1}}));
    EXPECT_TRUE(CheckerboardBackground::checkerSquares(QSizeF(std::numeric_limits<double>::quiet_NaN(), 10)).empty());
    EXPECT_TRUE(CheckerboardBackground::checkerSquares(QSizeF(-5, 10)).empty());
}

class ConverterPreviewSheetTest : public ConverterViewTest {
protected:
    // No image is set, and the result is fixed at 500 bytes, so an original of 1000 bytes reads as
    // -50%.
    static app::ConverterModel::Preview preview(ImageFormat format, std::int64_t originalBytes) {
        app::ConverterModel::Preview p;
        p.fileName = QStringLiteral("shot.png");
        p.originalBytes = originalBytes;
        p.resultBytes = 500;
        p.resultSize = QSizeF(640, 480);
        p.format = format;
        return p;
    }
};

TEST_F(ConverterPreviewSheetTest, WarningsInOrderTitlesAndDetails) {
    auto p = preview(ImageFormat::webp, 1000);
    p.warnings = {ConversionWarning::colorProfileConvertedToSRGB, ConversionWarning::metadataNotPreserved};
    ConverterPreviewSheet sheet(p);
    // The labels follow the order of the preview's own warning list.
    ASSERT_EQ(sheet.warningLabels().size(), 2);
    EXPECT_EQ(sheet.warningLabels()[0]->text(), "Colors were converted to sRGB.");
    EXPECT_EQ(sheet.warningLabels()[1]->text(), "WebP output does not include metadata.");
    EXPECT_EQ(sheet.size(), QSize(820, 560));
    EXPECT_EQ(sheet.originalTitle()->text(), "Original");
    EXPECT_EQ(sheet.originalDetail()->text(), "1 KB");
    EXPECT_EQ(sheet.resultDetail()->text(), "500 bytes · 640×480 px · -50%");
    const std::pair<ImageFormat, const char*> titles[] = {
        {ImageFormat::jpeg, "JPEG"}, {ImageFormat::png, "PNG"}, {ImageFormat::webp, "WEBP"}};
    for (const auto& [format, title] : titles) {
        // The same sheet is reused, so the two warning labels from before have to disappear. With
        // 0 original bytes the percentage would divide by zero, so the detail ends after its last
        // separator.
        sheet.setPreview(preview(format, 0));
        EXPECT_EQ(sheet.resultTitle()->text(), title);
        EXPECT_TRUE(sheet.warningLabels().isEmpty());
        EXPECT_TRUE(sheet.resultDetail()->text().endsWith(" · ")) << "a 0-byte original gives no percent";
    }
}

TEST_F(ConverterPreviewSheetTest, ReturnClosesIntoNoPreview) {
    show();
    h.model->setPreview(preview(ImageFormat::webp, 1000));
    // Fetched once and used for both rounds: the second preview shows this same sheet again.
    ConverterPreviewSheet* sheet = view->previewSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(h.model->preview().has_value());
    h.model->setPreview(preview(ImageFormat::webp, 1000));
    ASSERT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(h.model->preview().has_value()) << "Escape closes as Close does";
}

TEST_F(ConverterPreviewSheetTest, PaneWithoutAResultShowsTheCheckerboard) {
    auto p = preview(ImageFormat::webp, 1000);
    QImage original(40, 40, QImage::Format_ARGB32);
    // Solid red makes a mix-up visible: if the result pane fell back to the original, the three
    // sampled pixels would be equal.
    original.fill(Qt::red);
    p.original = original;
    ConverterPreviewSheet sheet(p);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QImage pane = sheet.resultPane()->grab().toImage();
    // (5, 5) and (15, 15) lie in diagonal squares, which share a colour; (15, 5) lies in the
    // square between them.
    EXPECT_EQ(pane.pixelColor(5, 5), pane.pixelColor(15, 15));
    EXPECT_NE(pane.pixelColor(5, 5), pane.pixelColor(15, 5));
}

} // namespace
} // namespace tavrelo::test
