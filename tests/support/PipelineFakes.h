#pragma once
// Stand-ins for the capture pipeline's neighbours: an intake whose events the
// test sends by hand and whose starts can be held at a gate, a history that
// records upserts (or fails them), and a settings provider that counts its
// calls and can be held at a gate.

#include "Async/AsyncChannel.h"
#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CapturePipeline.h"
#include "Persistence/HistoryRepository.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tavrelo::test {

/// Holds callers until the test lets them through, one per open().
class ScriptGate {
public:
    ScriptGate() {
        auto [sender, receiver] = AsyncChannel<int>::make(Buffering::unbounded());
        sender_.emplace(std::move(sender));
        receiver_ = std::make_shared<AsyncChannel<int>::Receiver>(std::move(receiver));
    }
    /// What a held caller awaits (next()); shared, so it outlives the gate's owner.
    std::shared_ptr<AsyncChannel<int>::Receiver> receiver() const { return receiver_; }
    void open() { sender_->send(1); }

private:
    std::optional<AsyncChannel<int>::Sender> sender_;
    std::shared_ptr<AsyncChannel<int>::Receiver> receiver_;
};

class ScriptedIntake final : public CaptureIntake {
public:
    /// Records the start; while gated, waits for open() before it answers
    /// (refusing when refuseStart is set by then).
    QCoro::Task<Expected<Events, DirectoryScanError>> start(std::string folder,
                                                            std::optional<Date> catchUpSince) override {
        bool gated = false;
        {
            std::lock_guard lock(mutex_);
            starts_.push_back({folder, catchUpSince});
            gated = gated_;
        }
        if (gated) {
            const std::shared_ptr<AsyncChannel<int>::Receiver> gate = gate_.receiver();
            const std::optional<int> opened = co_await gate->next();
            (void)opened;
        }
        std::lock_guard lock(mutex_);
        if (current_) std::exchange(current_, std::nullopt)->finish();
        if (refuseStart) co_return unexpected(*refuseStart);
        auto [sender, receiver] = AsyncChannel<IntakeEvent>::make(Buffering::unbounded());
        current_ = std::move(sender);
        co_return std::move(receiver);
    }
    /// From now on each start waits at the gate.
    void gate() {
        std::lock_guard lock(mutex_);
        gated_ = true;
    }
    /// Lets one waiting (or the next) start through.
    void open() { gate_.open(); }
    /// Sets refuseStart while a start may be waiting at the gate on another thread.
    void refuse(std::optional<DirectoryScanError> error) {
        std::lock_guard lock(mutex_);
        refuseStart = error;
    }
    QCoro::Task<void> stop() override {
        std::lock_guard lock(mutex_);
        ++stops_;
        if (current_) std::exchange(current_, std::nullopt)->finish();
        co_return;
    }
    QCoro::Task<void> rescan() override {
        std::lock_guard lock(mutex_);
        ++rescans_;
        co_return;
    }

    /// Into the current run's stream; false when there is none or its reader is gone.
    bool send(IntakeEvent event) {
        std::lock_guard lock(mutex_);
        return current_ && current_->send(std::move(event));
    }

    struct Start {
        std::string folder;
        std::optional<Date> catchUpSince;
    };
    std::vector<Start> starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    int stops() const {
        std::lock_guard lock(mutex_);
        return stops_;
    }
    int rescans() const {
        std::lock_guard lock(mutex_);
        return rescans_;
    }

    /// Set before start() to make it refuse.
    std::optional<DirectoryScanError> refuseStart;

private:
    mutable std::mutex mutex_;
    bool gated_ = false;
    ScriptGate gate_;
    std::optional<AsyncChannel<IntakeEvent>::Sender> current_;
    std::vector<Start> starts_;
    int stops_ = 0;
    int rescans_ = 0;
};

class RecordingHistory final : public HistoryRepository {
public:
    Result<std::vector<CaptureRecord>> allRecords() override { co_return records(); }
    Result<std::vector<CaptureRecord>> recentRecords(int) override { co_return records(); }
    Result<void> upsert(CaptureRecord record) override {
        std::lock_guard lock(mutex_);
        ++upserts_;
        if (failing) co_return unexpected(PersistenceError{PersistenceError::Cause::notWritable, ENOSPC, "test"});
        records_.push_back(std::move(record));
        co_return {};
    }
    Result<void> removeRecord(Uuid) override { co_return {}; }
    Result<bool> containsRecord(FileFingerprint) override { co_return false; }

    std::vector<CaptureRecord> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }
    int upserts() const {
        std::lock_guard lock(mutex_);
        return upserts_;
    }

    std::atomic<bool> failing{false};

private:
    mutable std::mutex mutex_;
    std::vector<CaptureRecord> records_;
    int upserts_ = 0;
};

/// The settings provider: answers `settings`, counting calls; while `gated`,
/// each call first waits for a value sent through open().
class ScriptedSettings {
public:
    CapturePipeline::SettingsProvider provider() {
        return [state = state_, gate = gate_.receiver()]() -> QCoro::Task<CaptureRoutingSettings> {
            ++state->calls;
            if (state->gated) co_await gate->next();
            CaptureRoutingSettings answer;
            {
                std::lock_guard lock(state->mutex);
                answer = state->settings;
            }
            // A copy: QCoro's co_return of an lvalue moves from it.
            co_return answer;
        };
    }

    void set(CaptureRoutingSettings settings) {
        std::lock_guard lock(state_->mutex);
        state_->settings = std::move(settings);
    }
    void gate() { state_->gated = true; }
    void open() { gate_.open(); }
    int calls() const { return state_->calls; }

private:
    struct State {
        std::mutex mutex;
        CaptureRoutingSettings settings;
        std::atomic<int> calls{0};
        std::atomic<bool> gated{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    ScriptGate gate_;
};

} // namespace tavrelo::test
