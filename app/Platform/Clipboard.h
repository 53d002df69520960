#pragma once
// The desktop's clipboard, behind an interface so that features never reach
// the application object's clipboard themselves: the composition root makes
// the one `SystemClipboard`, tests hand a fake.
//
// copyImageFile puts an image file on the clipboard in the forms other
// applications paste: the file's own bytes under its image type, the decoded
// image (Qt serves it as PNG and the other formats its plugins write, on
// request), the file's URL, and the file as GNOME file managers copy it.

#include <QString>

class QClipboard;
class QMimeData;

namespace tavrelo::app {

class Clipboard {
public:
    virtual ~Clipboard() = default;

    /// Replaces the clipboard's content with plain text.
    virtual void setText(const QString& text) = 0;
    /// Replaces the clipboard's content; takes ownership of `data`.
    virtual void setMimeData(QMimeData* data) = 0;
    /// False, with the clipboard untouched, when the file cannot be read or
    /// decoded (decoding goes through the core's bounded libvips loader).
    virtual bool copyImageFile(const QString& path) = 0;

    /// The image file's forms as copyImageFile puts them on; null when the
    /// file cannot be read or decoded.
    static QMimeData* imageFileData(const QString& path);
};

/// The application's clipboard (QGuiApplication::clipboard()).
class SystemClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    void setMimeData(QMimeData* data) override;
    bool copyImageFile(const QString& path) override;
};

} // namespace tavrelo::app
