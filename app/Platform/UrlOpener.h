#pragma once
// Opens a URL with the desktop's handler for it (a folder in the file manager,
// a web page in the browser). Behind an interface so tests see what would open.

#include <QUrl>

namespace tavrelo::app {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    /// False when the desktop has no handler or it could not be started.
    virtual bool openUrl(const QUrl& url) = 0;
};

/// QDesktopServices::openUrl.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace tavrelo::app
