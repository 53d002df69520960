/*
 * Passes a URL to Qt's desktop services, logs a warning on failure and returns the result to the
 * caller.
 */
#include "Platform/UrlOpener.h"

#include "Logging/Log.h"

#include <QDesktopServices>

namespace tavrelo::app {

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened) qCWarning(Log::app()).noquote() << "No application opened" << url.toDisplayString();
    return opened;
}

} // namespace tavrelo::app
