#pragma once
// Puts an image file on the clipboard in the forms other applications paste:
// the file's own bytes under its image type, the decoded image (Qt serves it
// as PNG and the other formats its plugins write, on request), the file's URL,
// and the file as GNOME file managers copy it.

#include <QString>

class QClipboard;

namespace tavrelo::app {

struct Clipboard {
    /// False, with the clipboard untouched, when the file cannot be read or
    /// decoded (decoding goes through the core's bounded libvips loader).
    static bool copyImageFile(const QString& path);
    static bool copyImageFile(const QString& path, QClipboard& clipboard);
};

} // namespace tavrelo::app
