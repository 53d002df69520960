#pragma once
// A capture intake service on a temporary folder, with a fake watcher, manual
// time, a snapshot source whose birth times the test may set, and a duplicate
// test the test controls; and a consumer that collects the run's events.

#include "CaptureMonitor/CaptureIntakeService.h"

#include "support/FakeFolderWatching.h"
#include "support/ManualTime.h"
#include "support/TempDir.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace tavrelo::test {

/// The file system, with birth times replaced where the test says so (by file
/// name; an empty optional means the file system gave none), and listings
/// that fail on request.
class FakeSnapshotSource final : public SnapshotSource {
public:
    Expected<std::vector<FileSnapshot>, DirectoryScanError> scan(const std::string& folder) const override;
    std::optional<FileSnapshot> snapshot(const std::string& path) const override;

    void setCreation(const std::string& name, std::optional<Date> created);
    /// Every file without a birth time, as on a file system that records none.
    void dropAllBirthTimes();
    void failListings(std::optional<DirectoryScanError> error);

private:
    std::optional<FileSnapshot> adjusted(std::optional<FileSnapshot> snap) const;
    mutable std::mutex mutex_;
    std::map<std::string, std::optional<Date>> creation_;
    bool dropAll_ = false;
    std::optional<DirectoryScanError> failure_;
};

/// The duplicate test: known fingerprints, and a gate that holds answers back.
class FakeHistory {
public:
    CaptureIntakeService::IsKnown isKnown();
    void add(const FileFingerprint& f);
    /// Answers wait until open() (or are given at once when not held).
    void hold();
    void open();
    int asked() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::vector<FileFingerprint> known;
        std::shared_ptr<Wakeup> gate;
        int asked = 0;
    };
    static QCoro::Task<bool> answer(std::shared_ptr<State> state, FileFingerprint f);
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// The image validator: the real one, unless the test scripts the verdicts.
class ScriptedValidator {
public:
    using Script = std::function<ImageValidation(int call, const std::string& path)>;
    /// `script` answers from now on; it is told which call this is (from 1).
    void script(Script script);
    ImageValidation operator()(const std::string& path);
    int calls() const;

private:
    mutable std::mutex mutex_;
    Script script_;
    int calls_ = 0;
};

/// Collects a run's events on the test's thread.
class EventLog {
public:
    EventLog() = default;
    explicit EventLog(CaptureIntakeService::Events events);
    EventLog(EventLog&&) = default;
    EventLog& operator=(EventLog&&) = delete;
    /// Stops listening and lets the consumer finish, so no suspended frame
    /// outlives the test.
    ~EventLog();
    std::vector<IntakeEvent> events() const { return state_->events; }
    std::size_t size() const { return state_->events.size(); }
    bool ended() const { return state_->ended; }
    /// The consumer stops listening.
    void drop() { state_->stop.request_stop(); }
    /// Runs the event loop until `n` events arrived (false when they do not).
    bool waitFor(std::size_t n) const;
    bool waitForEnd() const;

private:
    struct State {
        std::vector<IntakeEvent> events;
        bool ended = false;
        bool consuming = false;
        std::stop_source stop;
    };
    static QCoro::Task<void> consume(CaptureIntakeService::Events events, std::shared_ptr<State> state);
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

struct IntakeHarness {
    explicit IntakeHarness(CaptureIntakeService::Configuration configuration = {std::chrono::milliseconds(350),
                                                                                std::chrono::seconds(20)});
    /// Stops the service and lets the tasks it cancels end on its thread.
    ~IntakeHarness();

    /// Starts a run on the temporary folder; fails the test on a listing error.
    EventLog start(std::optional<Date> catchUpSince = std::nullopt);
    Expected<CaptureIntakeService::Events, DirectoryScanError> startOn(const std::string& folder,
                                                                       std::optional<Date> catchUpSince);
    void stop();
    void rescan();

    /// Writes a file and tells the service the folder changed.
    std::string write(const std::string& name, const std::string& bytes);
    void notify() { watcher->notifyChanged(dir.path()); }
    /// Runs the event loop until `n` evaluations sleep.
    bool waitSleeping(std::size_t n);
    /// Moves time by one stability interval and waits until the woken polls are
    /// done (they sleep again, or have ended).
    void poll(std::size_t stillSleepingAfter);
    /// Runs the event loop until no evaluation holds the service any more (each
    /// holds it until it ends), so none is left to resume after the test.
    bool waitEvaluationsEnded();

    TempDir dir;
    CaptureIntakeService::Configuration configuration;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeFolderWatching> watcher = std::make_shared<FakeFolderWatching>();
    std::shared_ptr<FakeSnapshotSource> snapshots = std::make_shared<FakeSnapshotSource>();
    FakeHistory history;
    std::shared_ptr<ScriptedValidator> validator = std::make_shared<ScriptedValidator>();
    std::shared_ptr<CaptureIntakeService> service;
};

/// A small complete PNG, made once.
const std::string& smallPng();

} // namespace tavrelo::test
