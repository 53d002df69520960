// tavctl ocr / sensitive: recognise the text of an image, or locate the
// sensitive data in it. `sensitive` prints where, never what.
#include "Command.h"

#include "Recognition/RecognitionLanguages.h"
#include "Recognition/TextRecognizer.h"

#include <QImage>
#include <QStringList>

#include <cstdio>

namespace tavctl {
namespace {
namespace recognition_command {

using namespace tavrelo;

// Both commands take their languages from here, so `ocr` and `sensitive` read the same image with
// the same list.
std::vector<std::string> userLanguages() {
    return TextRecognizer::recognitionLanguages(RecognitionLanguages::userPreferred());
}

// `QString::number` formats in the C locale with six significant digits: the decimal sign is a
// point, so the commas can only separate fields, and 1234.567 comes out as 1234.57.
std::string boxText(const QRectF& r) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(QString::number(r.x()), QString::number(r.y()), QString::number(r.width()), QString::number(r.height()))
        .toStdString();
}

// Only the form is checked: exactly four comma-separated numbers, with spaces around each allowed.
// "10, 20, 300, 40" gives a box at (10, 20) of 300 by 40, while "10,20,300" and "10,20,,40" give
// nothing. Sign and size are not looked at here; a region without usable area comes back from the
// recogniser as `emptyRegion`.
std::optional<QRectF> parseRegion(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(u',');
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    return QRectF(v[0], v[1], v[2], v[3]);
}

/// For now a plain Qt read of the file.
std::optional<QImage> loadImage(const std::string& path) {
    QImage image(QString::fromStdString(path));
    if (image.isNull()) {
        std::fprintf(stderr, "tavctl: cannot read the image %s\n", path.c_str());
        return std::nullopt;
    }
    return image;
}

// Each kind ends in exit code 1, which keeps a recognition failure apart from the 2 that
// `usageError` returns for a wrong command line.
int fail(const TextRecognitionError& error) {
    switch (error.kind()) {
    case TextRecognitionError::Kind::emptyRegion:
        std::fprintf(stderr, "tavctl: the region holds no usable area\n");
        break;
    case TextRecognitionError::Kind::cancelled: std::fprintf(stderr, "tavctl: cancelled\n"); break;
    case TextRecognitionError::Kind::failed: std::fprintf(stderr, "tavctl: %s\n", error.reason().c_str()); break;
    }
    return 1;
}

int runOcr(const Args& args) {
    std::optional<std::string> path;
    std::optional<QRectF> region;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--region") {
            if (i + 1 >= args.size()) return usageError("--region needs x,y,w,h");
            // `++i` steps over the value, so it is not taken for the image path on the next round.
            // A later --region replaces an earlier one.
            region = parseRegion(args[++i]);
            if (!region) return usageError("--region needs x,y,w,h");
        } else if (!path) {
            path = args[i];
        } else {
            return usageError("ocr takes one image");
        }
    }
    // Checked after the loop because the path may stand before or after --region.
    if (!path) return usageError("ocr IMG [--region x,y,w,h]");
    const auto image = loadImage(*path);
    if (!image) return 1;
    const auto text = TextRecognizer::recognize(*image, region, userLanguages());
    // An image without any recognised line is no error: the loop below prints nothing and the exit
    // code is 0.
    if (!text) return fail(text.error());
    for (const RecognizedLine& line : text->lines)
        std::printf("%s\t%s\n", line.text.str().c_str(), boxText(line.bounds).c_str());
    return 0;
}

int runSensitive(const Args& args) {
    if (args.size() != 1) return usageError("sensitive IMG");
    const auto image = loadImage(args[0]);
    if (!image) return 1;
    const auto regions = TextRecognizer::findSensitiveDataInRendered(*image, QPoint(0, 0), userLanguages());
    if (!regions) return fail(regions.error());
    for (const SensitiveRegion& region : *regions)
        std::printf("%s\t%s\n", std::string(rawValue(region.kind)).c_str(), boxText(QRectF(region.bounds)).c_str());
    return 0;
}

// `main` looks commands up in `registry()` by the first string, and `printUsage` prints the second
// as it stands, so its column spacing is part of the output.
const Register ocr("ocr", "  ocr IMG [--region x,y,w,h]   recognised lines: text, a tab, the box as x,y,w,h", runOcr);
const Register sensitive("sensitive",
                         "  sensitive IMG                 sensitive regions: kind, a tab, the box as x,y,w,h",
                         runSensitive);

} // namespace recognition_command
} // namespace
} // namespace tavctl
