/*
 * Gathers one image file into a single set of clipboard data and hands that set to the desktop's
 * clipboard. Everything that can fail happens before the clipboard is touched, so a failed copy
 * leaves its old content in place.
 */
#include "Platform/Clipboard.h"

#include "Rendering/ImageLoader.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace tavrelo::app {

QMimeData* Clipboard::imageFileData(const QString& path) {
    // The loader bounds the pixel count before decoding; the bytes are read
    // only once the file has proved to be an image within those bounds.
    auto image = ImageLoader::loadImage(path.toStdString());
    if (!image) return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it managed to read, so only the error state tells a broken read
    // from a complete one.
    if (file.error() != QFileDevice::NoError) return nullptr;

    auto data = std::make_unique<QMimeData>();
    // The type comes from the name alone: "a.png" gives image/png, while a name without a known
    // image extension skips the raw bytes and still offers the other forms.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.isValid() && type.name().startsWith(QLatin1String("image/"))) data->setData(type.name(), bytes);
    data->setImageData(*image);
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    return data.release();
}

void SystemClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

void SystemClipboard::setMimeData(QMimeData* data) { QGuiApplication::clipboard()->setMimeData(data); }

bool SystemClipboard::copyImageFile(const QString& path) {
    QMimeData* data = imageFileData(path);
    if (!data) return false;
    setMimeData(data);
    return true;
}

} // namespace tavrelo::app
