#include "App/System/Clipboard.h"

#include "Rendering/ImageLoader.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace tavrelo::app {

bool Clipboard::copyImageFile(const QString& path) { return copyImageFile(path, *QGuiApplication::clipboard()); }

bool Clipboard::copyImageFile(const QString& path, QClipboard& clipboard) {
    // The loader bounds the pixel count before decoding; the bytes are read
    // only once the file has proved to be an image within those bounds.
    auto image = ImageLoader::loadImage(path.toStdString());
    if (!image) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;

    auto data = std::make_unique<QMimeData>();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isValid() && type.name().startsWith(QLatin1String("image/"))) data->setData(type.name(), bytes);
    data->setImageData(*image);
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    clipboard.setMimeData(data.release());
    return true;
}

} // namespace tavrelo::app
