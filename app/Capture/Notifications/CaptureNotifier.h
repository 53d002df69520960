#pragma once
// One notification per live capture, whose click opens that capture in the
// editor, and the check made before the user picks notifications as the
// answer to new captures.
//
// The notification carries a thumbnail (at most 600 px, PNG) written to the
// private temporary folder as "tavrelo-notification-" + a new UUID + ".png",
// mode 0600. The thumbnail is made and written on a pool thread, and the
// notifications go out in the order of the notify() calls. A thumbnail file
// is removed once its notification is closed or clicked, or when posting
// fails; what a crash leaves behind, the start-up sweep removes after a day.
//
// Notification ids come from the service and are shared with every other
// application: only ids this notifier posted are acted on.

#include "Platform/PrivateTemporaryFiles.h"
#include "Capture/ThumbnailFunction.h"
#include "Foundation/Uuid.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QThreadPool;

namespace tavrelo {
class CaptureRecord;
}

namespace tavrelo::app {

class NotificationCenter;
template <class R> class OrderedPoolWork;

class CaptureNotifier : public QObject {
    Q_OBJECT
public:
    /// Thumbnail files begin with this (the start-up sweep takes it).
    static constexpr const char* thumbnailPrefix = "tavrelo-notification-";
    static constexpr std::chrono::hours thumbnailMaxAge{24};
    static constexpr int thumbnailPixels = 600;

    CaptureNotifier(std::function<void(Uuid)> onOpen, NotificationCenter& center, ThumbnailFunction thumbnail,
                    PrivateTemporaryFiles& temporaryFiles, QThreadPool* pool = nullptr, QObject* parent = nullptr);
    ~CaptureNotifier() override;

    /// True when notifications can be shown; logs why not.
    QCoro::Task<bool> requestAuthorization();
    /// Main thread. Only the record's identifier is used; posting completes later.
    void notify(const CaptureRecord& record, const std::string& imagePath);

    /// Removes thumbnail files older than a day (left by an earlier run).
    static int sweepLeftoverThumbnails(const PrivateTemporaryFiles& temporaryFiles);

    /// Notifications posted and not yet closed or clicked.
    std::size_t openNotifications() const { return posted_.size(); }

private:
    struct Posted {
        Uuid capture;
        std::optional<std::string> thumbnailFile;
    };

    QCoro::Task<void> post(Uuid capture, std::optional<std::string> thumbnailFile);
    void onActionInvoked(quint32 id, const QString& key);
    void onClosed(quint32 id, quint32 reason);

    std::function<void(Uuid)> onOpen_;
    NotificationCenter& center_;
    ThumbnailFunction thumbnail_;
    PrivateTemporaryFiles& temporaryFiles_;
    std::map<quint32, Posted> posted_;
    std::unique_ptr<OrderedPoolWork<std::optional<std::string>>> thumbnails_;
};

} // namespace tavrelo::app
