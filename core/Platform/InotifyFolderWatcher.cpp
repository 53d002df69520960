#include "Platform/InotifyFolderWatcher.h"

#include "Foundation/Paths.h"
#include "Platform/InotifyWatchReader.h"

#include <memory>

namespace tavrelo {

std::pair<AsyncChannel<FolderWatchEvent>::Sender, FolderWatching::Notices> InotifyFolderWatcher::makeNoticeStream() {
    return AsyncChannel<FolderWatchEvent>::make(Buffering::keepNewest(waitingNoticeLimit));
}

FolderWatching::Notices InotifyFolderWatcher::events(const std::string& folder) {
    auto [sender, receiver] = makeNoticeStream();
    auto reader = std::make_shared<InotifyWatchReader>(
        paths::realpathOr(folder), latency_, [sender](FolderWatchEvent notice) { sender.send(std::move(notice)); },
        addWatch_);
    if (!reader->start()) {
        sender.send(FolderWatchEvent::rootInvalidated());
        sender.finish();
        return std::move(receiver);
    }
    // The handler owns the reader while the stream is open; when the consumer
    // lets go, it stops the reader (joining its thread) and releases it.
    sender.onTermination([reader] { reader->stop(); });
    return std::move(receiver);
}

} // namespace tavrelo
