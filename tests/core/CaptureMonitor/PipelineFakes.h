#pragma once
// Stand-ins for the capture pipeline's neighbours: an intake whose events the
// test sends by hand, a history that records upserts (or fails them), and a
// settings provider that counts its calls and can be held at a gate.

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

class ScriptedIntake final : public CaptureIntake {
public:
    QCoro::Task<Expected<Events, DirectoryScanError>> start(std::string folder,
                                                            std::optional<Date> catchUpSince) override {
        std::lock_guard lock(mutex_);
        starts_.push_back({folder, catchUpSince});
        if (current_) std::exchange(current_, std::nullopt)->finish();
        if (refuseStart) co_return unexpected(*refuseStart);
        auto [sender, receiver] = AsyncChannel<IntakeEvent>::make(Buffering::unbounded());
        current_ = std::move(sender);
        co_return std::move(receiver);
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
    ScriptedSettings() {
        auto [sender, receiver] = AsyncChannel<int>::make(Buffering::unbounded());
        gateSender_.emplace(std::move(sender));
        gate_ = std::make_shared<AsyncChannel<int>::Receiver>(std::move(receiver));
    }

    CapturePipeline::SettingsProvider provider() {
        return [state = state_, gate = gate_]() -> QCoro::Task<CaptureRoutingSettings> {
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
    void open() { gateSender_->send(1); }
    int calls() const { return state_->calls; }

private:
    struct State {
        std::mutex mutex;
        CaptureRoutingSettings settings;
        std::atomic<int> calls{0};
        std::atomic<bool> gated{false};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::optional<AsyncChannel<int>::Sender> gateSender_;
    std::shared_ptr<AsyncChannel<int>::Receiver> gate_;
};

} // namespace tavrelo::test
