/*
 * Runs a capture intake service on a temporary folder under manual time and collects the events it
 * sends. IntakeHarness wires the fakes into the service's environment; a test then starts a run,
 * writes files, moves the clock with poll() and reads the EventLog. The fakes guard their counters
 * and settings with mutexes, since the service uses them from its own thread while the test
 * changes them. EventLog has no lock: its consumer runs on the test's thread and progresses while
 * a wait turns the event loop.
 */
#include "IntakeHarness.h"

#include "CaptureMonitor/ImageFileValidator.h"
#include "ImageFixtures.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tavrelo::test {

// FakeSnapshotSource

std::optional<FileSnapshot> FakeSnapshotSource::adjusted(std::optional<FileSnapshot> snap) const {
    if (!snap) return snap;
    std::lock_guard lock(mutex_);
    if (dropAll_) snap->creationDate.reset();
    // Entries are keyed by bare file name: "/tmp/a.png" is looked up as "a.png". Without a slash,
    // npos + 1 wraps to 0 and the whole path is the name.
    const auto it = creation_.find(snap->path.substr(snap->path.rfind('/') + 1));
    // Applied after dropAll_, so a birth time set by name survives dropAllBirthTimes(). A stored
    // empty optional removes the file's real one.
    if (it != creation_.end()) snap->creationDate = it->second;
    return snap;
}

Expected<std::vector<FileSnapshot>, DirectoryScanError> FakeSnapshotSource::scan(const std::string& folder) const {
    {
        // The lock ends with this block because adjusted() takes the same non-recursive mutex for
        // each file below.
        std::lock_guard lock(mutex_);
        if (failure_) return unexpected(*failure_);
    }
    auto listed = DirectoryScanner::scan(folder);
    if (!listed) return listed;
    // adjusted() returns a value whenever it is given one, so the dereference holds.
    for (auto& s : *listed) s = *adjusted(s);
    return listed;
}

std::optional<FileSnapshot> FakeSnapshotSource::snapshot(const std::string& path) const {
    return adjusted(DirectoryScanner::snapshot(path));
}

void FakeSnapshotSource::setCreation(const std::string& name, std::optional<Date> created) {
    std::lock_guard lock(mutex_);
    creation_[name] = created;
}

void FakeSnapshotSource::dropAllBirthTimes() {
    std::lock_guard lock(mutex_);
    dropAll_ = true;
}

void FakeSnapshotSource::failListings(std::optional<DirectoryScanError> error) {
    std::lock_guard lock(mutex_);
    failure_ = error;
}

// FakeHistory

CaptureIntakeService::IsKnown FakeHistory::isKnown() {
    // Captures the shared state instead of this, so a question still waiting stays valid after the
    // FakeHistory is gone.
    return [state = state_](FileFingerprint f) { return answer(state, std::move(f)); };
}

QCoro::Task<bool> FakeHistory::answer(std::shared_ptr<State> state, FileFingerprint f) {
    std::shared_ptr<Wakeup> gate;
    {
        // The gate is copied under the lock and awaited outside it; a coroutine suspended with the
        // mutex held would block add() and open(). The question is counted before the wait, so
        // asked() includes those held back. Known fingerprints are read after the gate opens, so
        // one added meanwhile counts.
        std::lock_guard lock(state->mutex);
        ++state->asked;
        gate = state->gate;
    }
    if (gate) co_await gate->wait({});
    std::lock_guard lock(state->mutex);
    co_return std::find(state->known.begin(), state->known.end(), f) != state->known.end();
}

void FakeHistory::add(const FileFingerprint& f) {
    std::lock_guard lock(state_->mutex);
    state_->known.push_back(f);
}

void FakeHistory::hold() {
    std::lock_guard lock(state_->mutex);
    state_->gate = std::make_shared<Wakeup>();
}

void FakeHistory::open() {
    std::shared_ptr<Wakeup> gate;
    {
        std::lock_guard lock(state_->mutex);
        // Clearing the gate lets later questions through at once, while those already waiting hold
        // their own reference to it. It is rung outside the lock because the resumed answer()
        // locks the same mutex.
        gate = std::exchange(state_->gate, nullptr);
    }
    if (gate) gate->ring(true);
}

int FakeHistory::asked() const {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
}

// ScriptedValidator

void ScriptedValidator::script(Script script) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

ImageValidation ScriptedValidator::operator()(const std::string& path) {
    Script script;
    int call = 0;
    {
        std::lock_guard lock(mutex_);
        call = ++calls_;
        // The script is copied and run without the lock, so it may itself call calls() or
        // script().
        script = script_;
    }
    return script ? script(call, path) : ImageFileValidator::validate(path);
}

int ScriptedValidator::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// EventLog

EventLog::EventLog(CaptureIntakeService::Events events) {
    // Marks that a consumer exists; a default-constructed log has none, and its destructor must
    // not wait for an end that never comes.
    state_->consuming = true;
    consume(std::move(events), state_);
}

EventLog::~EventLog() {
    // state_ is null in a log that was moved from; the new owner does the waiting.
    if (!state_ || !state_->consuming) return;
    drop();
    if (!waitForEnd()) ADD_FAILURE() << "the event consumer did not end";
}

// The frame owns the stream and a share of the state, so both stay valid wherever the EventLog is
// moved. The loop ends when next() yields no event, and only then is ended set.
QCoro::Task<void> EventLog::consume(CaptureIntakeService::Events events, std::shared_ptr<State> state) {
    while (auto event = co_await events.next(state->stop.get_token())) state->events.push_back(std::move(*event));
    state->ended = true;
}

bool EventLog::waitFor(std::size_t n) const {
    return runUntil([&] { return state_->events.size() >= n; });
}

bool EventLog::waitForEnd() const {
    return runUntil([&] { return state_->ended; });
}

// IntakeHarness

IntakeHarness::IntakeHarness(CaptureIntakeService::Configuration c) : configuration(c) {
    CaptureIntakeService::Environment env;
    env.clock = clock;
    env.sleeper = std::make_shared<ManualSleeper>(*clock);
    env.snapshots = snapshots;
    // The lambda shares the harness's validator, so calls() and script() act on the very object
    // the service uses.
    env.validate = [validator = validator](const std::string& path) { return (*validator)(path); };
    // The validator counts and scripts its calls: a warm-up would be one of them.
    env.warmUpValidation = false;
    service =
        makeActor<CaptureIntakeService>(std::static_pointer_cast<FolderWatching>(watcher), c, history.isKnown(), env);
}

IntakeHarness::~IntakeHarness() {
    // The second round trip runs after whatever the first one's cancellations
    // queued on the service's thread.
    stop();
    stop();
}

Expected<CaptureIntakeService::Events, DirectoryScanError> IntakeHarness::startOn(const std::string& folder,
                                                                                  std::optional<Date> catchUpSince) {
    return runUntilDone(service->start(folder, catchUpSince));
}

EventLog IntakeHarness::start(std::optional<Date> catchUpSince) {
    auto events = startOn(dir.path(), catchUpSince);
    if (!events) {
        ADD_FAILURE() << "start failed";
        return EventLog();
    }
    return EventLog(std::move(*events));
}

void IntakeHarness::stop() {
    runUntilDone(service->stop());
}
void IntakeHarness::rescan() {
    runUntilDone(service->rescan());
}

std::string IntakeHarness::write(const std::string& name, const std::string& bytes) {
    const std::string path = dir.write(name, bytes);
    notify();
    return path;
}

bool IntakeHarness::waitSleeping(std::size_t n) {
    // Compares for equality, so it also waits for surplus sleepers to leave, not just for enough
    // to arrive.
    return runUntil([&] { return clock->sleeping() == n; });
}

void IntakeHarness::poll(std::size_t stillSleepingAfter) {
    clock->advance(configuration.stabilityInterval);
    // The polls run on the service's thread; a round trip through it (a
    // rescan, which finds nothing new while they are pending) orders what
    // they did, and the events they sent, before what the test looks at next.
    EXPECT_TRUE(waitSleeping(stillSleepingAfter));
    rescan();
}

bool IntakeHarness::waitEvaluationsEnded() {
    // The harness's own pointer is the one remaining reference.
    return runUntil([&] { return service.use_count() == 1; });
}

const std::string& smallPng() {
    static const std::string png = encodedImage(".png", 40, 30);
    return png;
}

} // namespace tavrelo::test
