#pragma once
// The converter's texts that need no widget: the messages of conversion
// errors and warnings, format and type labels, the signed savings percent,
// and the lines of the summary and the list footer. Views show them verbatim.

#include "ImageProcessing/BatchEvent.h"
#include "ImageProcessing/ConversionError.h"
#include "ImageProcessing/ConversionResult.h"
#include "ImageProcessing/ImageFormat.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tavrelo::app {

/// One pair of the list's per-format counts.
struct FormatCount {
    QString label;
    int count = 0;

    friend bool operator==(const FormatCount&, const FormatCount&) = default;
};

struct ConverterTexts {
    /// The user's words for a failed conversion; a format inside the text is
    /// named by its extension in upper case (JPG).
    static QString message(const ConversionError& error);
    static QString message(ConversionWarning warning);
    /// A format as the picker and the preview name it: the extension in upper
    /// case, but JPEG for jpeg.
    static QString formatLabel(ImageFormat format);
    /// A listed file's type: its identifier's preferred extension in upper
    /// case, "?" when there is none.
    static QString typeLabel(const std::optional<std::string>& typeIdentifier);
    /// The file list's Format column: the same extension in upper case, "—"
    /// when there is none.
    static QString formatColumn(const std::optional<std::string>& typeIdentifier);

    /// The summary's lines: the counts, and when something was converted
    /// from a non-empty input, the bytes saved (or added) with the percent.
    static QStringList summaryLines(const BatchSummary& summary, const QLocale& locale = QLocale());
    /// "No images", or "%lld images · %@" with the total size.
    static QString footerCount(qsizetype rows, qint64 totalBytes, const QLocale& locale = QLocale());
    /// "PNG 3 · JPEG 1".
    static QString footerFormats(const std::vector<FormatCount>& counts);
    /// The limit note when an add was cut short, else the skipped count when
    /// some were skipped, else nothing.
    static std::optional<QString> footerNote(int skippedCount, bool truncated);
};

struct SavingsText {
    /// The size change as a signed whole percent of `input` ("-45%", "+0%");
    /// "" when `input` is below 1.
    static QString percent(qint64 input, qint64 output, const QLocale& locale = QLocale());
};

} // namespace tavrelo::app
