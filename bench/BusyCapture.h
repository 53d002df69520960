#pragma once
// The busy capture the rendering and editor benchmarks share, so their
// figures describe the same work: a screenshot-like picture (1-px rules and
// rows of small text, which bilinear scaling drops) and a document of 200
// mixed annotations spread over it. Both are the same on every run.
//
// Needs a QGuiApplication (fonts).

#include "Models/Annotation.h"
#include "Models/AnnotationDocument.h"
#include "Models/Geometry.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tavrelo::bench {

/// A light window background with a 1-px rule every 50 px and rows of 14-px text.
inline QImage busyScreenshot(int width, int height) {
    QImage image(width, height, QImage::Format_RGBX8888);
    image.fill(QColor(246, 246, 248));
    QPainter p(&image);
    p.setPen(QColor(60, 60, 70));
    for (int x = 0; x < width; x += 50) p.drawLine(x, 0, x, height);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    for (int y = 30; y < height; y += 24)
        for (int x = 40; x < width; x += 400) p.drawText(x, y, QStringLiteral("the quick brown fox jumps"));
    return image;
}

/// How many of each kind; the rest of `total` cycles through arrows, lines,
/// rectangles (every other one filled), ellipses, counters and redactions.
struct BusyMix {
    int total = 200;
    int strokes = 20;
    int strokePoints = 300;
    int texts = 20;
    /// Written into every text when not 0, so that two documents share no
    /// line of text (and no outline a renderer kept from the other).
    int serial = 0;
};

/// The annotations of `mix` at places, sizes and styles drawn from a fixed
/// seed over an image of `size`.
inline AnnotationDocument busyDocument(Size size, BusyMix mix = {}) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(0, size.width), y(0, size.height), step(-12, 12);
    const auto styled = [&](bool filled) {
        AnnotationStyle s = AnnotationStyle::kDefault;
        s.lineWidth = 2 + static_cast<double>(random() % 10);
        s.fontSize = 14 + static_cast<double>(random() % 40);
        s.opacity = random() % 4 == 0 ? 0.6 : 1;
        if (filled) s.fillColor = RGBAColor{0.2, 0.6, 0.9, 0.4};
        return s;
    };
    const auto inside = [&](Point p) {
        return Point{std::clamp(p.x, 0.0, size.width), std::clamp(p.y, 0.0, size.height)};
    };
    const std::string tag = mix.serial == 0 ? "" : " #" + std::to_string(mix.serial);
    std::vector<Annotation> list;
    for (int i = 0; i < mix.strokes; ++i) {
        std::vector<Point> points{{x(random), y(random)}};
        while (static_cast<int>(points.size()) < mix.strokePoints)
            points.push_back(inside({points.back().x + step(random), points.back().y + step(random)}));
        list.emplace_back(Uuid::random(), AnnotationShape::Freehand{std::move(points)}, styled(false));
    }
    for (int i = 0; i < mix.texts; ++i)
        list.emplace_back(Uuid::random(),
                          AnnotationShape::Text{Rect(x(random), y(random), 420, 120),
                                                Text("Check this value " + std::to_string(i) + tag +
                                                     "\nand this one too" + tag)},
                          styled(i % 2 == 0));
    for (int i = 0; static_cast<int>(list.size()) < mix.total; ++i) {
        const Point a{x(random), y(random)};
        const Point b = inside({a.x + 50 + step(random) * 30, a.y + 50 + step(random) * 30});
        const Rect r(a.x, a.y, 100 + static_cast<double>(random() % 600), 60 + static_cast<double>(random() % 400));
        switch (i % 7) {
        case 0: list.emplace_back(Uuid::random(), AnnotationShape::Arrow{a, b}, styled(false)); break;
        case 1: list.emplace_back(Uuid::random(), AnnotationShape::Line{a, b}, styled(false)); break;
        case 2: list.emplace_back(Uuid::random(), AnnotationShape::Rectangle{r}, styled(false)); break;
        case 3: list.emplace_back(Uuid::random(), AnnotationShape::Rectangle{r}, styled(true)); break;
        case 4: list.emplace_back(Uuid::random(), AnnotationShape::Ellipse{r}, styled(i % 2 == 0)); break;
        case 5: list.emplace_back(Uuid::random(), AnnotationShape::Counter{a, i / 7 + 1}, styled(false)); break;
        default: list.emplace_back(Uuid::random(), AnnotationShape::Redaction{r}, styled(false)); break;
        }
    }
    return AnnotationDocument(size, std::nullopt, std::move(list));
}

/// The first annotation of kind `Shape` in the document.
template <class Shape> const Annotation* firstOf(const AnnotationDocument& document) {
    for (const Annotation& a : *document.annotations)
        if (a.shape.template as<Shape>()) return &a;
    return nullptr;
}

} // namespace tavrelo::bench
