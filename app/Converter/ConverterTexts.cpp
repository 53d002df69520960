/*
 * Turns conversion results and plain counts into finished strings for display, keeping no state of
 * its own. Errors and warnings pass through switches to fixed Wording texts, while format and type
 * names come from a file extension in upper case. The batch summary combines counts, byte sizes
 * and a percent, and its check for at least 1 input byte matches the one in the percent
 * calculation. Byte sizes and percents are formatted with the locale passed in.
 */
#include "Converter/ConverterTexts.h"

#include "ImageProcessing/BatchEnumerator.h"
#include "UI/Formatters.h"
#include "UI/Wording.h"

namespace tavrelo::app {

namespace {

// A string_view need not end in NUL, so its size goes along with the pointer.
QString upper(std::string_view extension) {
    return QString::fromUtf8(extension.data(), static_cast<qsizetype>(extension.size())).toUpper();
}

} // namespace

QString ConverterTexts::message(const ConversionError& error) {
    using Kind = ConversionError::Kind;
    // There is no default case, so a compiler can warn when a Kind is added without a text; a
    // value outside the enum ends in the empty string below.
    switch (error.kind()) {
    case Kind::unsupportedOutputFormat:
        return Wording::text("%@ output is not available on this Mac.",
                             {upper(preferredFileExtension(error.format()))});
    case Kind::dimensionsExceedFormatLimit:
        return Wording::text("The image exceeds the maximum size allowed by %@. Choose a smaller size.",
                             {upper(preferredFileExtension(error.format()))});
    case Kind::unreadableInput: return Wording::text("The file is not a readable image.");
    case Kind::unsupportedInputFormat: return Wording::text("This image format cannot be read.");
    case Kind::encodingFailed: return Wording::text("The image could not be encoded.");
    case Kind::destinationNotWritable: return Wording::text("The output folder is not writable.");
    case Kind::imageTooLarge: return Wording::text("The image is too large to convert safely.");
    case Kind::cancelled: return Wording::text("Cancelled");
    }
    return {};
}

QString ConverterTexts::message(ConversionWarning warning) {
    switch (warning) {
    case ConversionWarning::metadataNotPreserved: return Wording::text("WebP output does not include metadata.");
    case ConversionWarning::colorProfileConvertedToSRGB: return Wording::text("Colors were converted to sRGB.");
    }
    return {};
}

QString ConverterTexts::formatLabel(ImageFormat format) {
    return format == ImageFormat::jpeg ? QStringLiteral("JPEG") : upper(preferredFileExtension(format));
}

namespace {

std::optional<QString> upperExtension(const std::optional<std::string>& typeIdentifier) {
    // A missing identifier and one without a known extension end in the same nullopt, so each
    // caller picks its own placeholder.
    const auto extension = typeIdentifier ? BatchEnumerator::preferredFileExtension(*typeIdentifier) : std::nullopt;
    if (!extension) return std::nullopt;
    return upper(*extension);
}

} // namespace

QString ConverterTexts::typeLabel(const std::optional<std::string>& typeIdentifier) {
    return upperExtension(typeIdentifier).value_or(QStringLiteral("?"));
}

QString ConverterTexts::formatColumn(const std::optional<std::string>& typeIdentifier) {
    return upperExtension(typeIdentifier).value_or(QStringLiteral("—"));
}

QStringList ConverterTexts::summaryLines(const BatchSummary& summary, const QLocale& locale) {
    QStringList lines;
    // A cancelled batch counts its failures among the files not converted:
    // they were not converted either.
    if (summary.wasCancelled)
        lines << Wording::text("Cancelled: %lld converted, %lld not converted",
                               {qint64(summary.succeeded), qint64(summary.failed) + qint64(summary.cancelled)});
    else
        lines << Wording::text("%lld converted, %lld failed", {qint64(summary.succeeded), qint64(summary.failed)});
    // With 0 input bytes SavingsText::percent returns an empty text, which would leave empty
    // parentheses in the line.
    if (summary.succeeded >= 1 && summary.inputBytes >= 1) {
        const qint64 saved = summary.inputBytes - summary.outputBytes;
        const QString percent = SavingsText::percent(summary.inputBytes, summary.outputBytes, locale);
        // The words carry the direction and the percent has its own sign: 1000 bytes in and 550
        // out give saved = 450 with -45%, while 1000 in and 1200 out give -200, shown negated as
        // 200 larger with +20%. Equal sizes count as saved, with 0 bytes.
        if (saved >= 0)
            lines << Wording::text("Saved %@ (%@)", {Formatters::byteCount(saved, locale), percent});
        else
            lines << Wording::text("Output is %@ larger (%@)", {Formatters::byteCount(-saved, locale), percent});
    }
    return lines;
}

QString ConverterTexts::footerCount(qsizetype rows, qint64 totalBytes, const QLocale& locale) {
    if (rows == 0) return Wording::text("No images");
    return Wording::text("%lld images · %@", {qint64(rows), Formatters::byteCount(totalBytes, locale)});
}

QString ConverterTexts::footerFormats(const std::vector<FormatCount>& counts) {
    QStringList pairs;
    for (const auto& c : counts) pairs << c.label + QLatin1Char(' ') + QString::number(c.count);
    return pairs.join(QStringLiteral(" · "));
}

std::optional<QString> ConverterTexts::footerNote(int skippedCount, bool truncated) {
    // Truncation is tested first, so when both apply the skipped count is not shown.
    if (truncated)
        return Wording::text("Some files were skipped (not images, or over the %lld file limit).",
                             {qint64(BatchEnumerator::defaultLimit)});
    if (skippedCount > 0) return Wording::text("Skipped (not images): %lld", {qint64(skippedCount)});
    return std::nullopt;
}

QString SavingsText::percent(qint64 input, qint64 output, const QLocale& locale) {
    if (input < 1) return {};
    // The difference is exact in integers, but the division must be in double: integer division
    // would turn -450 / 1000 into 0.
    const double ratio = static_cast<double>(output - input) / static_cast<double>(input);
    return Formatters::signedPercent(ratio * 100.0, locale);
}

} // namespace tavrelo::app
