/*
 * Records into one list the order in which a quit writes its state, ends its quit steps and leaves
 * the loop, and compares that list with the expected one. Checkpoint and drafts come first, then
 * the coroutines added as quit steps run side by side, and the loop is quit once they have ended
 * or their limit has passed. Part of this happens in later turns of the event loop, so the tests
 * pump it with runUntil until the list has the expected length. A repeated call or signal must add
 * nothing to it.
 */
#include "App/Termination.h"

#include "Async/Interrupts.h"
#include "support/AsyncTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <csignal>
#include <string>
#include <vector>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// The callbacks capture this, so a Recorded has to stay where it was built. calls is declared
// before termination and is therefore destroyed after it, so the callbacks have a list to write to
// for as long as termination lives.
struct Recorded {
    std::vector<std::string> calls;
    Termination termination;

    Recorded() {
        termination.setSteps(Termination::Steps{
            .saveCheckpoint = [this] { calls.push_back("checkpoint"); },
            .flushDrafts = [this] { calls.push_back("drafts"); },
        });
        termination.setQuitLoop([this] { calls.push_back("quit loop"); });
    }
};

// The timer lives in the coroutine's frame and so survives the suspension. It fires only while an
// event loop runs.
QCoro::Task<void> sleepMs(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

TEST(Termination, WritesTheCheckpointBeforeTheDraftsAndOnlyOnce) {
    Recorded r;
    r.termination.runSteps();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"checkpoint", "drafts"}));
    // Logout, then the loop's end, then a signal: nothing more.
    r.termination.runSteps();
    // The steps have already run, so this adds just the third entry, "quit loop".
    r.termination.quit();
    ASSERT_TRUE(test::runUntil([&] { return r.calls.size() == 3; }));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"checkpoint", "drafts", "quit loop"}));
}

TEST(Termination, QuitsTheLoopOnlyAfterEveryQuitStepEnded) {
    Recorded r;
    // The step added first sleeps longer, 30 ms against 10 ms. Run one after the other they would
    // record "capture stopped" first; the expected reverse order shows that they overlap.
    r.termination.addQuitStep([&r]() -> QCoro::Task<void> {
        co_await sleepMs(30);
        r.calls.push_back("capture stopped");
    });
    r.termination.addQuitStep([&r]() -> QCoro::Task<void> {
        co_await sleepMs(10);
        r.calls.push_back("batch cancelled");
    });
    r.termination.quit();
    r.termination.quit(); // a second signal
    ASSERT_TRUE(test::runUntil([&] { return r.calls.size() == 5; }));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"checkpoint", "drafts", "batch cancelled", "capture stopped",
                                                 "quit loop"}));
    EXPECT_TRUE(r.termination.isQuitting());
}

TEST(Termination, TheQuitStopsLongWorkAfterTheStepsAndGivesTheProcessTheWholeLimit) {
    Recorded r;
    // Taken before the quit, the token shares its state with the source, so the replaced steps
    // below can record whether the stop had been requested when they ran. The plain "checkpoint"
    // and "drafts" expected later mean that both ran before it.
    const std::stop_token stop = r.termination.stopToken();
    r.termination.setSteps(Termination::Steps{
        .saveCheckpoint = [&] { r.calls.push_back(stop.stop_requested() ? "checkpoint, stopped" : "checkpoint"); },
        .flushDrafts = [&] { r.calls.push_back(stop.stop_requested() ? "drafts, stopped" : "drafts"); },
    });
    r.termination.setProcessDeadline([&](std::chrono::milliseconds limit) {
        r.calls.push_back("deadline in " + std::to_string(limit.count()) + " ms");
    });
    EXPECT_FALSE(stop.stop_requested());
    r.termination.quit();
    // At once, not in a later turn: a decode already running ends now.
    EXPECT_TRUE(stop.stop_requested());
    r.termination.quit();
    ASSERT_TRUE(test::runUntil([&] { return r.calls.size() == 4; }));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"checkpoint", "drafts", "deadline in 2000 ms", "quit loop"}));
    EXPECT_EQ(Termination::quitLimit, std::chrono::milliseconds(2000));

    // The deadline follows a shorter limit of the quit steps.
    Recorded shorter;
    shorter.termination.setLimit(std::chrono::milliseconds(50));
    std::chrono::milliseconds armed{};
    shorter.termination.setProcessDeadline([&](std::chrono::milliseconds limit) { armed = limit; });
    shorter.termination.quit();
    // Read right after quit() with no loop turn between, so the deadline has to be armed inside
    // the call. It is the 50 ms of the quit steps plus exitAllowance.
    EXPECT_EQ(armed, std::chrono::milliseconds(50) + Termination::exitAllowance);
    // The deadline callback writes to armed and not to calls, so three entries are the whole quit:
    // checkpoint, drafts, quit loop.
    ASSERT_TRUE(test::runUntil([&] { return shorter.calls.size() == 3; }));
}

TEST(Termination, AQuitStepThatHangsDelaysTheQuitOnlyUntilTheLimit) {
    test::LogCapture log;
    Recorded r;
    r.termination.setLimit(std::chrono::milliseconds(50));
    auto release = std::make_shared<bool>(false);
    // The flag is false until the test sets it, so this step outlasts the 50 ms limit. The
    // coroutine reads release from the lambda's own capture, so the lambda must live until the
    // coroutine ends.
    r.termination.addQuitStep([release]() -> QCoro::Task<void> {
        while (!*release) co_await sleepMs(5);
    });
    r.termination.quit();
    ASSERT_TRUE(test::runUntil([&] { return r.calls.size() == 3; }));
    EXPECT_EQ(r.calls.back(), "quit loop");
    EXPECT_TRUE(log.contains("app", "Quit steps still running after 50 ms; quitting anyway"));
    // The step ends later: the loop is not quit a second time.
    *release = true;
    ASSERT_TRUE(test::runUntil([&] { return true; }));
    QCoreApplication::processEvents();
    // 20 ms cover several of the step's 5 ms polls, so it sees the flag and ends before the count
    // is read. Quitting the loop again would make it four.
    test::runUntilDone(sleepMs(20));
    EXPECT_EQ(r.calls.size(), 3u);
}

TEST(Termination, EachTerminationSignalRunsTheStepsAndQuitsTheLoop) {
    // The signals are blocked in this thread and read from their descriptor,
    // as in the application; raise() sends each to this thread, where only
    // the descriptor sees it.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        Interrupts interrupts({SIGINT, SIGTERM, SIGHUP});
        // The default action of these signals ends the process, so raise() may come only once they
        // are known to be blocked.
        ASSERT_TRUE(interrupts.available());
        test::LogCapture log;
        Recorded r;
        bool stepEnded = false;
        r.termination.addQuitStep([&stepEnded]() -> QCoro::Task<void> {
            co_await sleepMs(5);
            stepEnded = true;
        });
        r.termination.quitOnSignals(interrupts);
        EXPECT_TRUE(interrupts.listening());
        EXPECT_TRUE(r.calls.empty());
        ASSERT_EQ(::raise(signal), 0);
        ASSERT_TRUE(test::runUntil([&] { return r.calls.size() == 3; }));
        EXPECT_EQ(r.calls, (std::vector<std::string>{"checkpoint", "drafts", "quit loop"}));
        EXPECT_TRUE(stepEnded); // the quit steps ended before the loop was quit
        EXPECT_TRUE(log.contains("app", "Signal " + std::to_string(signal) + " received; quitting"));

        // A second signal while quitting runs nothing more.
        ASSERT_EQ(::raise(signal), 0);
        // Waiting for a second log entry gives the second signal time to be handled; without it
        // the unchanged count below would prove nothing.
        ASSERT_TRUE(test::runUntil([&] { return log.messages("app").size() == 2; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(r.calls.size(), 3u);
    }
}

} // namespace
