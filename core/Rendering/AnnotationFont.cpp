#include "Rendering/AnnotationFont.h"

#include "Logging/Log.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QHash>
#include <QTransform>

#include <algorithm>
#include <mutex>

namespace tavrelo {

namespace {

/// One font unit per pixel for DejaVu Sans: metrics come out exact.
constexpr int kReferencePixelSize = 2048;

/// The family of the registered file, or the fallback when it cannot be
/// loaded (logged once: text still draws, in a face of the machine).
const QString& registeredFamily() {
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(AnnotationFont::kFontFile));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(Log::app()) << "Cannot load the annotation font" << AnnotationFont::kFontFile << "- text uses"
                                  << AnnotationFont::kFallbackFamily << "instead";
            family = QString::fromUtf8(AnnotationFont::kFallbackFamily);
        } else {
            family = families.front();
        }
    });
    return family;
}

/// How much the outline cache of one thread may hold, counted in path
/// elements plus characters of the lines (an element is 24 bytes): a few
/// megabytes at most, many times what a busy document's texts need.
constexpr qsizetype kCachedOutlineLimit = 100'000;

/// The outline of one line at the reference size, baseline at (0, 0).
/// Building it means shaping the line and loading every glyph; a canvas
/// repaints the same lines many times a second, so each thread keeps the
/// lines it drew (the font is the same for every caller). The outlines stay
/// on the thread that made them, and what a document of hostile size adds
/// cannot pass the limit: the cache starts again empty when it would.
QPainterPath referenceOutline(const QFont& font, const QString& line) {
    struct Cache {
        QHash<QString, QPainterPath> lines;
        qsizetype held = 0;
    };
    thread_local Cache cache;
    if (const auto found = cache.lines.constFind(line); found != cache.lines.cend()) return *found;
    QPainterPath path;
    path.addText(QPointF(0, 0), font, line);
    const qsizetype cost = path.elementCount() + line.size();
    if (cache.held + cost > kCachedOutlineLimit) {
        cache.lines.clear();
        cache.held = 0;
    }
    if (cost <= kCachedOutlineLimit) {
        cache.lines.insert(line, path);
        cache.held += cost;
    }
    return path;
}

QFont referenceFont() {
    QFont font(registeredFamily());
    font.setPixelSize(kReferencePixelSize);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

AnnotationFont::AnnotationFont(double size)
    : font_(referenceFont()), metrics_(font_), size_(std::max(1.0, size)), scale_(size_ / kReferencePixelSize) {}

QString AnnotationFont::family() const {
    return QFontInfo(font_).family();
}

QPainterPath AnnotationFont::outline(const QString& line, QPointF baselineStart) const {
    return QTransform(scale_, 0, 0, scale_, baselineStart.x(), baselineStart.y()).map(referenceOutline(font_, line));
}

} // namespace tavrelo
