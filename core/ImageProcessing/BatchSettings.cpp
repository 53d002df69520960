/*
 * Writes a batch's output location as a one-key JSON object and reads it back, turning the
 * folder's path into a file URL on the way out and into a plain path on the way in.
 */
#include "ImageProcessing/BatchSettings.h"

#include <QUrl>

namespace tavrelo {

Json BatchOutputLocation::toJson() const {
    if (kind == Kind::besideOriginals) return Json{{"besideOriginals", Json::object()}};
    std::string url = QUrl::fromLocalFile(QString::fromStdString(folder)).toString(QUrl::FullyEncoded).toStdString();
    if (url.empty() || url.back() != '/') url += '/';
    return Json{{"folder", Json{{"_0", url}}}};
}

BatchOutputLocation BatchOutputLocation::decode(const JsonIn& in) {
    const auto [name, payload] = in.oneKeyCase({"besideOriginals", "folder"});
    payload.object();
    if (name == "besideOriginals") return besideOriginals();
    const JsonIn urlIn = payload["_0"];
    const QUrl url(QString::fromStdString(urlIn.as<std::string>()), QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile()) urlIn.fail("Invalid URL string.");
    std::string path = url.toLocalFile().toStdString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return inFolder(path);
}

} // namespace tavrelo
