#pragma once
// The font of text annotations and counter labels: DejaVu Sans Bold, loaded
// from the file the deps script installs and registered with the application's
// font database, so that text measures and draws the same on every machine.
//
// Fonts only come in whole pixel sizes, and hinting would bend the metrics
// towards the pixel grid. So the face is opened once at its design size
// (2048 pixels = one font unit per pixel, no rounding) without hinting, and
// every metric and outline is scaled down to the size asked for.
//
// Needs a QGuiApplication. A value; each caller makes its own, on any thread.

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPointF>
#include <QString>

namespace tavrelo {

class AnnotationFont {
public:
    /// The file of the bold face (package fonts-dejavu-core).
    static constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    /// The family used when that file cannot be loaded; the font database
    /// maps it to a bold sans-serif face of the machine.
    static constexpr const char* kFallbackFamily = "Helvetica";

    /// The font at max(1, size) pixels.
    explicit AnnotationFont(double size);

    /// The size in pixels (at least 1).
    double size() const { return size_; }
    /// The family actually used: "DejaVu Sans", or the fallback's.
    QString family() const;

    double ascent() const { return metrics_.ascent() * scale_; }
    double descent() const { return metrics_.descent() * scale_; }
    double leading() const { return metrics_.leading() * scale_; }
    /// Ascent + descent + leading: the distance between two baselines.
    double lineHeight() const { return ascent() + descent() + leading(); }
    /// The typographic width of one line (advances, kerning included).
    double width(const QString& line) const { return metrics_.horizontalAdvance(line) * scale_; }

    /// The glyph outlines of one line with its baseline starting at
    /// `baselineStart`. A line this thread outlined before is scaled from its
    /// kept outline rather than built again: the same path either way.
    QPainterPath outline(const QString& line, QPointF baselineStart) const;

private:
    QFont font_;
    QFontMetricsF metrics_;
    double size_;
    double scale_;
};

} // namespace tavrelo
