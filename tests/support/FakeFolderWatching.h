#pragma once
// A folder watcher driven by the test: it records which folders were watched,
// hands out notice streams and lets the test send notices into the newest one.

#include "CaptureMonitor/FolderWatching.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrelo::test {

class FakeFolderWatching final : public FolderWatching {
public:
    Notices events(const std::string& folder) override {
        auto [sender, receiver] = AsyncChannel<FolderWatchEvent>::make(Buffering::keepNewest(64));
        std::lock_guard lock(state_->mutex);
        state_->folders.push_back(folder);
        if (state_->failNextStart) {
            state_->failNextStart = false;
            sender.send(FolderWatchEvent::rootInvalidated());
            sender.finish();
            return std::move(receiver);
        }
        ++state_->open;
        sender.onTermination([state = state_] {
            std::lock_guard lock(state->mutex);
            --state->open;
        });
        state_->current = sender;
        return std::move(receiver);
    }

    /// Sends a notice into the newest stream; false when there is none or it ended.
    bool notify(FolderWatchEvent notice) {
        std::lock_guard lock(state_->mutex);
        return state_->current && state_->current->send(std::move(notice));
    }
    bool notifyChanged(const std::string& path) { return notify(FolderWatchEvent::contentsChanged({path})); }

    /// Streams handed out and not ended yet.
    int openStreams() const {
        std::lock_guard lock(state_->mutex);
        return state_->open;
    }
    std::vector<std::string> watchedFolders() const {
        std::lock_guard lock(state_->mutex);
        return state_->folders;
    }
    /// The next stream yields rootInvalidated and ends, as when watching cannot begin.
    void failNextStart() {
        std::lock_guard lock(state_->mutex);
        state_->failNextStart = true;
    }

private:
    struct State {
        mutable std::mutex mutex;
        std::vector<std::string> folders;
        std::optional<AsyncChannel<FolderWatchEvent>::Sender> current;
        int open = 0;
        bool failNextStart = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tavrelo::test
