/*
 * Pins the exact English wording the converter shows for errors, warnings, labels, savings, batch
 * results and the footer. Tables pair inputs with their complete text, so a change in wording,
 * rounding or size units has to be made here as well. Texts that hold numbers are mostly built
 * with one fixed locale passed in by the test, which keeps the results independent of the
 * machine's own settings.
 */
#include "Converter/ConverterTexts.h"

#include "UI/Formatters.h"
#include "UI/Wording.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(ConversionMessages, EveryErrorAndWarning) {
    // Format names are not spelled alike everywhere: the size limit message says JPG where
    // formatLabel() gives JPEG, and the unsupported output message says WEBP where the metadata
    // warning says WebP.
    const std::vector<std::pair<ConversionError, QString>> errors = {
        {ConversionError::unsupportedOutputFormat(ImageFormat::webp), "WEBP output is not available on this computer."},
        {ConversionError::unsupportedOutputFormat(ImageFormat::heic), "HEIC output is not available on this computer."},
        {ConversionError::dimensionsExceedFormatLimit(ImageFormat::jpeg),
         "The image exceeds the maximum size allowed by JPG. Choose a smaller size."},
        {ConversionError::unreadableInput(), "The file is not a readable image."},
        {ConversionError::unsupportedInputFormat(), "This image format cannot be read."},
        {ConversionError::encodingFailed(), "The image could not be encoded."},
        {ConversionError::destinationNotWritable(), "The output folder is not writable."},
        {ConversionError::imageTooLarge(), "The image is too large to convert safely."},
        {ConversionError::cancelled(), "Cancelled"},
    };
    for (const auto& [error, text] : errors) {
        EXPECT_EQ(ConverterTexts::message(error), text) << describe(error);
        // Checked apart from the table, so wording that names the Mac still fails after the
        // expected text has been updated to match it.
        EXPECT_FALSE(Wording::namesTheMac(ConverterTexts::message(error))) << describe(error);
    }
    EXPECT_EQ(ConverterTexts::message(ConversionWarning::metadataNotPreserved), "WebP output does not include metadata.");
    EXPECT_EQ(ConverterTexts::message(ConversionWarning::colorProfileConvertedToSRGB), "Colors were converted to sRGB.");
}

TEST(ConversionMessages, FormatAndTypeLabels) {
    const std::vector<std::pair<ImageFormat, QString>> formats = {{ImageFormat::png, "PNG"},
                                                                  {ImageFormat::jpeg, "JPEG"},
                                                                  {ImageFormat::webp, "WEBP"},
                                                                  {ImageFormat::heic, "HEIC"},
                                                                  {ImageFormat::tiff, "TIFF"}};
    for (const auto& [format, label] : formats) EXPECT_EQ(ConverterTexts::formatLabel(format), label);
    // The generic image type, an unknown identifier and no identifier at all share the label "?".
    const std::vector<std::pair<std::optional<std::string>, QString>> types = {
        {"public.png", "PNG"},   {"public.jpeg", "JPEG"}, {"public.tiff", "TIFF"},
        {"public.image", "?"},   {std::nullopt, "?"},     {"org.webmproject.webp", "WEBP"},
        {"com.example.x", "?"},
    };
    for (const auto& [id, label] : types) EXPECT_EQ(ConverterTexts::typeLabel(id), label) << id.value_or("none");
}

TEST(SavingsPercent, Table) {
    struct Case {
        qint64 input, output;
        QString expected;
    };
    // The percentage is the change from input to output, so a smaller output is negative: 3 to 2
    // gives -33%. An input of zero or less has no usable ratio and gives an empty text. Halves go
    // to the even number: 1125 is 12.5% larger and shows +12%, while 1126 is 12.6% larger and
    // shows +13%.
    const std::vector<Case> cases = {
        {0, 5, ""},           {-1, 5, ""},          {3, 2, "-33%"},        {1000, 1126, "+13%"},
        {1000, 1000, "+0%"},  {1000, 0, "-100%"},   {1000, 1125, "+12%"},  {1000, 550, "-45%"},
        // A negative ratio that rounds to zero: whatever the shared formatter makes of -0.4.
        {1000, 996, Formatters::signedPercent(-0.4, english)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SavingsText::percent(c.input, c.output, english), c.expected) << c.input << " " << c.output;
}

TEST(ConverterSummaryAndFooterTexts, Table) {
    struct Case {
        const char* name;
        BatchSummary summary;
        QStringList expected;
    };
    // The first three numbers are converted, failed and left undone; a cancelled batch adds the
    // last two, so 1 and 3 read as 4 not converted. Next come input and output bytes: 2,700,000
    // less 1,485,000 is 1,215,000, shown as 1.2 MB in decimal units. With no input bytes the
    // second line is left out, even when output bytes exist. Equal totals count as a saving of
    // zero.
    const std::vector<Case> cases = {
        {"cancelled", {2, 1, 3, 100, 50, true, 1}, {"Cancelled: 2 converted, 4 not converted", "Saved 50 bytes (-50%)"}},
        {"shrunk", {4, 0, 0, 2'700'000, 1'485'000, false, 1}, {"4 converted, 0 failed", "Saved 1.2 MB (-45%)"}},
        {"grown", {1, 2, 0, 2'500'000, 2'800'000, false, 1}, {"1 converted, 2 failed", "Output is 300 KB larger (+12%)"}},
        {"none converted", {0, 3, 0, 0, 0, false, 1}, {"0 converted, 3 failed"}},
        {"empty inputs", {2, 0, 0, 0, 10, false, 1}, {"2 converted, 0 failed"}},
        {"equal", {2, 0, 0, 500, 500, false, 1}, {"2 converted, 0 failed", "Saved Zero KB (+0%)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ConverterTexts::summaryLines(c.summary, english), c.expected) << c.name;

    // A count of zero replaces the whole text, so no size follows it.
    EXPECT_EQ(ConverterTexts::footerCount(0, 0, english), "No images");
    EXPECT_EQ(ConverterTexts::footerCount(4, 1'500'000, english), "4 images · 1.5 MB");
    EXPECT_EQ(ConverterTexts::footerNote(2, false), QString("Skipped (not images): 2"));
    // Reaching the limit selects this text even when the skipped count is zero, and the count is
    // not shown.
    EXPECT_EQ(ConverterTexts::footerNote(0, true),
              QString("Some files were skipped (not images, or over the 10000 file limit)."));
    EXPECT_EQ(ConverterTexts::footerNote(5, true),
              QString("Some files were skipped (not images, or over the 10000 file limit)."))
        << "the limit note wins";
    // Nothing to report gives no note at all, unlike footerFormats(), which returns an empty
    // string for an empty list.
    EXPECT_EQ(ConverterTexts::footerNote(0, false), std::nullopt);
    EXPECT_EQ(ConverterTexts::footerFormats({{"PNG", 3}, {"JPEG", 1}}), "PNG 3 · JPEG 1");
    EXPECT_EQ(ConverterTexts::footerFormats({}), "");
}
