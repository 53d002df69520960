#include "Rendering/AnnotationFont.h"

#include "Logging/Log.h"

#include <QFontDatabase>
#include <QFontInfo>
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
    QPainterPath path;
    path.addText(QPointF(0, 0), font_, line);
    return QTransform(scale_, 0, 0, scale_, baselineStart.x(), baselineStart.y()).map(path);
}

} // namespace tavrelo
