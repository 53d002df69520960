/*
 * Posts a desktop notification for each new capture and opens the capture when its notification is
 * clicked. notify() queues the thumbnail work on a pool, and the finished file comes back on the
 * queuing thread to post(), a coroutine that sends the request and stores the returned id in
 * posted_. The center's signals look ids up in that map, which also remembers the temporary file
 * to delete with each entry. An id not found there is ignored.
 */
#include "Capture/Notifications/CaptureNotifier.h"

#include "Capture/Notifications/NotificationCenter.h"
#include "Capture/OrderedPoolWork.h"
#include "Logging/Log.h"
#include "Models/CaptureRecord.h"
#include "UI/Wording.h"

#include <QBuffer>
#include <QPointer>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavrelo::app {
namespace {

// write() may take fewer bytes than it was given, so the loop moves on by what was taken: of 10
// bytes, a first write of 4 leaves 6, starting 4 further on. Empty input succeeds without a call.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            // A signal interrupted the call before it wrote a byte, so the same range is tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

/// The thumbnail as a new PNG file of this user's alone, or nothing (and no
/// file) when any step fails.
std::optional<std::string> writeThumbnailFile(const QImage& image, const PrivateTemporaryFiles& temporaryFiles) {
    // The PNG is encoded in memory first, so a failed encoding leaves no file behind.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    const auto folder = temporaryFiles.folder();
    if (!folder) return std::nullopt;
    const std::string path = *folder + "/" + CaptureNotifier::thumbnailPrefix + Uuid::random().toString() + ".png";
    // O_CREAT with O_EXCL fails if the name exists, even as a symbolic link, so nothing is
    // overwritten. The mode is given at creation, so the file is at no moment open to other users.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::nullopt;
    const bool written = writeAll(fd, png);
    // Closed even after a failed write, or the descriptor would leak. A failing close counts as a
    // failure too, since some file systems report write errors only then.
    const bool closed = ::close(fd) == 0;
    if (written && closed) return path;
    ::unlink(path.c_str());
    return std::nullopt;
}

void removeThumbnail(const std::optional<std::string>& path) {
    if (path) ::unlink(path->c_str());
}

} // namespace

CaptureNotifier::CaptureNotifier(std::function<void(Uuid)> onOpen, NotificationCenter& center,
                                 ThumbnailFunction thumbnail, PrivateTemporaryFiles& temporaryFiles, QThreadPool* pool,
                                 QObject* parent)
    : QObject(parent), onOpen_(std::move(onOpen)), center_(center), thumbnail_(std::move(thumbnail)),
      temporaryFiles_(temporaryFiles),
      thumbnails_(std::make_unique<OrderedPoolWork<std::optional<std::string>>>(pool)) {
    connect(&center_, &NotificationCenter::actionInvoked, this, &CaptureNotifier::onActionInvoked);
    connect(&center_, &NotificationCenter::closed, this, &CaptureNotifier::onClosed);
}

CaptureNotifier::~CaptureNotifier() {
    // First, so no thumbnail finishing now is posted.
    thumbnails_.reset();
}

int CaptureNotifier::sweepLeftoverThumbnails(const PrivateTemporaryFiles& temporaryFiles) {
    return temporaryFiles.sweep(thumbnailPrefix, thumbnailMaxAge);
}

QCoro::Task<bool> CaptureNotifier::requestAuthorization() {
    const Expected<bool, QString> available = co_await center_.isAvailable();
    if (!available) {
        qCCritical(Log::app()).noquote()
            << QStringLiteral("Notification authorization failed: %1").arg(available.error());
        co_return false;
    }
    // The bus was asked and the answer is no, which is a normal state of a desktop, so this is
    // logged as information and not as an error.
    if (!*available) {
        qCInfo(Log::app()) << "No notification service on the session bus; notifications are not available";
        co_return false;
    }
    co_return true;
}

void CaptureNotifier::notify(const CaptureRecord& record, const std::string& imagePath) {
    const Uuid capture = record.id();
    // The job runs on another thread and may outlast the notifier on a shared pool, so it captures
    // copies and not `this`. The continuation may use `this` because the queue drops results once
    // it is destroyed.
    thumbnails_->run(
        [thumbnail = thumbnail_, files = temporaryFiles_, imagePath]() -> std::optional<std::string> {
            const std::optional<QImage> image = thumbnail(imagePath, thumbnailPixels);
            if (!image || image->isNull()) return std::nullopt;
            return writeThumbnailFile(*image, files);
        },
        [this, capture](std::optional<std::string> file) { (void)post(capture, std::move(file)); });
}

QCoro::Task<void> CaptureNotifier::post(Uuid capture, std::optional<std::string> thumbnailFile) {
    // The notifier can be destroyed while the reply is awaited, but this coroutine's frame lives
    // on. After the co_await no member may be touched until `self` has been checked.
    QPointer<CaptureNotifier> self(this);
    NotificationRequest request;
    request.appName = QStringLiteral("Tavrelo");
    request.summary = Wording::text("New screenshot");
    request.body = Wording::text("Click to open it in the editor.");
    request.actions = {QStringLiteral("default"), Wording::text("Open")};
    if (thumbnailFile)
        request.hints.insert(QStringLiteral("image-path"),
                             QUrl::fromLocalFile(QString::fromStdString(*thumbnailFile)).toString(QUrl::FullyEncoded));
    const Expected<quint32, QString> posted = co_await center_.post(request);
    if (!posted) {
        qCCritical(Log::app()).noquote() << QStringLiteral("Notification failed: %1").arg(posted.error());
        removeThumbnail(thumbnailFile);
        co_return;
    }
    if (!self) {
        // Nobody is left to act on its click or remove its thumbnail.
        removeThumbnail(thumbnailFile);
        co_return;
    }
    posted_[*posted] = Posted{capture, std::move(thumbnailFile)};
}

void CaptureNotifier::onActionInvoked(quint32 id, const QString&) {
    const auto found = posted_.find(id);
    if (found == posted_.end()) return;
    // The entry is taken out of the map before onOpen_ runs, so the callback may change the map,
    // and a closed signal that follows for the same id finds nothing. The action key is not looked
    // at.
    const Posted entry = std::move(found->second);
    posted_.erase(found);
    removeThumbnail(entry.thumbnailFile);
    onOpen_(entry.capture);
}

void CaptureNotifier::onClosed(quint32 id, quint32) {
    const auto found = posted_.find(id);
    if (found == posted_.end()) return;
    removeThumbnail(found->second.thumbnailFile);
    posted_.erase(found);
}

} // namespace tavrelo::app
