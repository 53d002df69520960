/*
 * Turns SVG resources into tinted pixmaps. A request is checked against the sorted name list,
 * looked up in a cache, and otherwise rendered, reduced to an alpha mask and filled with the
 * colour. Icons keep just a name and a colour and come back through the same path when drawn. The
 * cache and the set of warned names are static and have no lock, so pixmap() belongs on the GUI
 * thread, as QPixmap does.
 */
#include "UI/Symbols/Symbols.h"

#include <QDir>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>

// Q_INIT_RESOURCE declares a function where it is used, so it must stay outside any namespace or
// the link fails.
static void initSymbolResources() { Q_INIT_RESOURCE(symbols); }

namespace tavrelo::app {
namespace {

QString resourcePath(const QString& name) { return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg"); }

// Black is ink, white is a cut: what remains is the ink's coverage, as alpha.
void keepInkAsAlpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x]; // premultiplied
            const int lightness = std::max({qRed(p), qGreen(p), qBlue(p)});
            // Opaque black (0, alpha 255) gives 255 and opaque white (255, 255) gives 0; a
            // half-white edge over black (128, 255) gives 127, so cuts stay smooth.
            line[x] = qRgba(0, 0, 0, std::max(0, qAlpha(p) - lightness));
        }
    }
}

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color) : name_(std::move(name)), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, Symbols::pixmap(name_, rect.size(), color_, dpr));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        return Symbols::pixmap(name_, size, color_, 1.0);
    }
    QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_); }

private:
    QString name_;
    QColor color_;
};

} // namespace

const QStringList& Symbols::names() {
    static const QStringList all = [] {
        // Must come before the listing: resources in a static library are not there until they are
        // initialised.
        initSymbolResources();
        QStringList out;
        for (const QString& file : QDir(QStringLiteral(":/symbols")).entryList(QDir::Files))
            out << file.chopped(4);
        // In QString's own order, which contains() searches by.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return all;
}

bool Symbols::contains(const QString& name) { return std::binary_search(names().begin(), names().end(), name); }

QPixmap Symbols::pixmap(const QString& name, QSize size, const QColor& color, qreal dpr) {
    if (!contains(name)) {
        Q_ASSERT_X(false, "Symbols::pixmap", qPrintable(name));
        static QSet<QString> warned;
        if (!warned.contains(name)) {
            warned.insert(name);
            qWarning("Unknown symbol \"%s\"", qPrintable(name));
        }
        return {};
    }
    // A null image could not be painted on, so an empty size ends here.
    if (size.isEmpty()) return {};
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(name)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba(), 8, 16)
                            .arg(dpr);
    static QHash<QString, QPixmap> cache;
    if (const auto hit = cache.constFind(key); hit != cache.constEnd()) return *hit;

    // Rounded to whole pixels: 15 at a ratio of 1.25 is 18.75, so 19.
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QSvgRenderer renderer(resourcePath(name));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    keepInkAsAlpha(image);
    {
        QPainter painter(&image);
        // SourceIn keeps the mask's alpha and multiplies it by the colour's own, so translucent
        // colours work too.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap result = QPixmap::fromImage(std::move(image));
    result.setDevicePixelRatio(dpr);
    // Drops everything at once rather than tracking age; pixmaps already handed out share their
    // data and stay valid.
    if (cache.size() > 2000) cache.clear();
    cache.insert(key, result);
    return result;
}

QIcon Symbols::icon(const QString& name, const QColor& color) { return QIcon(new SymbolIconEngine(name, color)); }

} // namespace tavrelo::app
