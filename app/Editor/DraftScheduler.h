#pragma once
// When the editor's drafts are written: each tab's work `draftSaveDelay`
// after its last edit, at once when the tab goes or the window closes, and at
// quit behind every save already queued on the draft store. A session nobody
// touched never replaces a stored draft (one of another pixel size, say).
//
// Main thread only. A plain part of EditorModel, which keeps the sessions and
// hands them in; a delayed save that comes due asks the model through `due`
// to flush that tab. Destroying it stops every pending sleep.

// moc never sees this header, but the JSON library's headers are kept out of
// what it may include all the same.
#ifndef Q_MOC_RUN
#include "Editing/AnnotationSession.h"
#include "Persistence/AnnotationDraft.h"
#endif

#include "Editor/UuidMetaType.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <unordered_map>

namespace tavrelo {
class DraftStore;
class Sleeper;
} // namespace tavrelo

namespace tavrelo::app {

class DraftScheduler {
public:
    /// A tab's draft is written this long after its last edit.
    static constexpr std::chrono::milliseconds draftSaveDelay{400};

    /// A session with what it started from.
    struct Session {
        AnnotationSession session;
        AnnotationDocument startDocument;
        std::optional<AnnotationDocument> startExported;
        bool written = false;

        explicit Session(AnnotationSession s);
        /// Whether a flush should write it now.
        bool needsWriting() const;
    };
    using Sessions = std::unordered_map<Uuid, Session>;

    /// `due` is called with a tab whose delayed save came due.
    DraftScheduler(std::shared_ptr<DraftStore> drafts, Sleeper& sleeper, std::function<void(const Uuid&)> due);
    ~DraftScheduler();
    DraftScheduler(const DraftScheduler&) = delete;
    DraftScheduler& operator=(const DraftScheduler&) = delete;

    /// Restarts the delay of tab `id`'s save.
    void schedule(const Uuid& id);
    /// Drops the delayed save of tab `id` and writes `session` (when there is
    /// one and it needs writing) through the store's queue, without waiting.
    void flush(const Uuid& id, Session* session);
    /// Writes every session that needs it, each queued behind the saves
    /// already posted to the draft store, and returns once all are written.
    void flushAllImmediately(Sessions& sessions);

private:
    QCoro::Task<void> saveAfterDelay(Uuid id, std::stop_token stop);
    static QCoro::Task<void> save(std::shared_ptr<DraftStore> drafts, AnnotationDraft draft, Uuid id);
    static void logSaveFailure();

    std::shared_ptr<DraftStore> drafts_;
    Sleeper& sleeper_;
    std::function<void(const Uuid&)> due_;
    std::unordered_map<Uuid, std::stop_source> saveTasks_;
    /// Expires with this object: a sleep that ends after it does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace tavrelo::app
