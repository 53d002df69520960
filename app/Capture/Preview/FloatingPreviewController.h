#pragma once
// The floating previews of new captures: at most four panels stacked in the
// bottom-right corner of the screen under the pointer, newest lowest, each
// with Edit, Copy and Close, each closing itself after a few seconds.
//
// show() makes the thumbnail on a pool thread (the main thread stays free
// while a 5K screenshot decodes); panels appear in the order of the show()
// calls, each once its thumbnail is ready. A capture without a thumbnail, or
// a desktop without a screen, shows nothing.
//
// Closing is always a later turn of the event loop, so a second close of a
// panel already gone does nothing. Edit removes the panel before it asks for
// the capture to be opened, so the panel is not left above the editor.

#include "Async/Clock.h"
#include "Capture/Preview/PreviewTiming.h"
#include "Capture/ThumbnailFunction.h"
#include "Foundation/Uuid.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QScreen;
class QThreadPool;

namespace tavrelo {
class CaptureRecord;
}

namespace tavrelo::app {

class PreviewPanel;
template <class R> class OrderedPoolWork;

/// The thumbnails, the clipboard's copy and the clock are required.
struct FloatingPreviewServices {
    ThumbnailFunction thumbnail;
    /// Puts the capture file on the clipboard; its result is not looked at.
    std::function<bool(const QString& path)> copyToClipboard;
    /// The desktop asks for less motion (DesktopSettings::reducesMotion).
    std::function<bool()> reducesMotion;
    PreviewTiming timing;
    /// For the countdown's pauses.
    const ContinuousClock* clock = nullptr;
    /// Where thumbnails are made; a one-thread pool of the controller's own when null.
    QThreadPool* pool = nullptr;
};

class FloatingPreviewController : public QObject {
    Q_OBJECT
public:
    FloatingPreviewController(std::function<void(Uuid)> onEdit, FloatingPreviewServices services,
                              QObject* parent = nullptr);
    ~FloatingPreviewController() override;

    /// Main thread. Only the record's identifier is used.
    void show(const CaptureRecord& record, const std::string& imagePath);

    /// The panels on screen, oldest first (panels fading out are not among them).
    const std::vector<PreviewPanel*>& panels() const { return panels_; }
    /// Captures whose thumbnails are still being made.
    std::size_t pendingThumbnails() const;

private:
    void present(Uuid id, const QString& imagePath, const QImage& thumbnail);
    void closeAfter(PreviewPanel* panel, std::chrono::milliseconds delay);
    void closeNow(PreviewPanel* panel);
    void layout(QScreen* screen, bool animated);
    bool reducesMotion() const;

    std::function<void(Uuid)> onEdit_;
    FloatingPreviewServices services_;
    std::vector<PreviewPanel*> panels_;
    /// Panels fading out; deleted with the controller if still there.
    std::vector<QPointer<PreviewPanel>> leaving_;
    std::unique_ptr<OrderedPoolWork<std::optional<QImage>>> thumbnails_;
};

} // namespace tavrelo::app
