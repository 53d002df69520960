#include "Async/Actor.h"
#include "Async/Clock.h"
#include "Async/Sleeper.h"

#include "support/AsyncTest.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrelo {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::ManualSleeper;

// Notes its name after a full sleep and '-' after a stopped one. The sleeper and the list are held
// by reference, so they must outlive the task.
QCoro::Task<void> sleepAndNote(Sleeper& sleeper, std::chrono::nanoseconds d, char name, std::vector<char>& woken,
                               std::stop_token stop = {}) {
    const bool slept = co_await sleeper.sleep(d, stop);
    woken.push_back(slept ? name : '-');
}

TEST(ManualSleeper, AdvancingWakesDueSleepersEarliestFirstAndEqualDeadlinesInStartOrder) {
    ManualClock clock;
    ManualSleeper sleeper(clock);
    const auto start = clock.now();
    std::vector<char> woken;
    auto a = sleepAndNote(sleeper, 30ms, 'a', woken);
    auto b = sleepAndNote(sleeper, 10ms, 'b', woken);
    auto c = sleepAndNote(sleeper, 20ms, 'c', woken);
    auto d = sleepAndNote(sleeper, 20ms, 'd', woken);
    // Each call has already reached its sleep, so all four deadlines count from the same start.
    EXPECT_EQ(clock.sleeping(), 4u);

    clock.advance(15ms);
    // The woken coroutines may resume only after advance() has returned, so the test runs until
    // their notes are there.
    ASSERT_TRUE(test::runUntil([&] { return woken.size() == 1; }));
    EXPECT_EQ(clock.sleeping(), 3u);
    // Now at 29 ms: c and d, both due at 20 ms, wake in the order they were started.
    clock.advance(14ms);
    ASSERT_TRUE(test::runUntil([&] { return woken.size() == 3; }));
    EXPECT_EQ(woken, (std::vector<char>{'b', 'c', 'd'})); // 'a' is due at 30 ms, not 29
    clock.advance(1ms);
    ASSERT_TRUE(test::runUntil([&] { return woken.size() == 4; }));
    EXPECT_EQ(woken.back(), 'a');
    EXPECT_EQ(clock.now() - start, 30ms);
    EXPECT_EQ(clock.sleeping(), 0u);
}

TEST(ManualSleeper, OneBigStepWakesEverySleeperInDeadlineOrder) {
    ManualClock clock;
    ManualSleeper sleeper(clock);
    std::vector<char> woken;
    auto a = sleepAndNote(sleeper, 3s, 'a', woken);
    auto b = sleepAndNote(sleeper, 1s, 'b', woken);
    auto c = sleepAndNote(sleeper, 2s, 'c', woken);
    // One step passes all three deadlines; the order must still follow them, 1 s, 2 s, 3 s, and
    // not the order of starting.
    clock.advance(1h);
    ASSERT_TRUE(test::runUntil([&] { return woken.size() == 3; }));
    EXPECT_EQ(woken, (std::vector<char>{'b', 'c', 'a'}));
}

TEST(ManualSleeper, AStopFromAnotherThreadEndsTheSleepWithFalse) {
    ManualClock clock;
    ManualSleeper sleeper(clock);
    std::stop_source stop;
    std::vector<char> woken;
    auto a = sleepAndNote(sleeper, 1s, 'a', woken, stop.get_token());
    std::thread([&] { stop.request_stop(); }).join();
    ASSERT_TRUE(test::runUntil([&] { return woken.size() == 1; }));
    EXPECT_EQ(woken, (std::vector<char>{'-'}));
    EXPECT_EQ(clock.sleeping(), 0u);
    clock.advance(2s); // the stopped sleep is not woken a second time
    // The condition never holds, so this just gives a stray second wake 10 ms of real time to show
    // up.
    test::runUntil([] { return false; }, 10ms);
    EXPECT_EQ(woken.size(), 1u);
}

TEST(ManualSleeper, ASleepOnAnActorResumesOnTheActorsThread) {
    struct Sleepy : Actor {
        Sleepy() : Actor("test.sleepy") {}
    };
    ManualClock clock;
    ManualSleeper sleeper(clock);
    auto actor = makeActor<Sleepy>();
    auto task = actor->call([&sleeper]() -> QCoro::Task<std::pair<bool, QThread*>> {
        const bool slept = co_await sleeper.sleep(5s);
        co_return std::pair{slept, QThread::currentThread()};
    });
    // The sleep starts on the actor's thread. If the clock moved before it was registered, its 5 s
    // would count from the later time and it would never wake.
    ASSERT_TRUE(test::runUntil([&] { return clock.sleeping() == 1; }));
    clock.advance(5s);
    EXPECT_EQ(test::runUntilDone(std::move(task)), std::pair(true, actor->thread()));
}

struct ImmediateCase {
    const char* name;
    std::chrono::nanoseconds duration;
    bool stopFirst;
    bool expected;
};

TEST(Sleeper, ZeroDurationsPassAndStoppedSleepsFailWithoutWaiting) {
    // A stop wins over a duration that needs no wait: zero gives true, but zero with a stop
    // already requested gives false.
    const std::vector<ImmediateCase> cases = {
        {"zero", 0ns, false, true},
        {"negative", -5s, false, true},
        {"already stopped", 1h, true, false},
        {"already stopped, zero", 0ns, true, false},
    };
    ManualClock clock;
    ManualSleeper manual(clock);
    TimerSleeper timer;
    for (const auto& c : cases) {
        for (Sleeper* sleeper : std::vector<Sleeper*>{&manual, &timer}) {
            SCOPED_TRACE(std::string(c.name) + (sleeper == &timer ? " (timer)" : " (manual)"));
            std::stop_source stop;
            if (c.stopFirst) stop.request_stop();
            auto task = sleeper->sleep(c.duration, stop.get_token());
            // Ready straight after the call, before anything else has run, so not even the 1 h row
            // starts a wait.
            EXPECT_TRUE(task.isReady());
            EXPECT_EQ(test::runUntilDone(std::move(task)), c.expected);
        }
    }
    // None of the immediate sleeps may leave an entry behind in the manual clock.
    EXPECT_EQ(clock.sleeping(), 0u);
}

TEST(TimerSleeper, ShortSleepCompletes) {
    TimerSleeper sleeper;
    EXPECT_TRUE(test::runUntilDone(sleeper.sleep(1ms)));
}

TEST(TimerSleeper, AStopFromAnotherThreadCutsALongSleepShort) {
    TimerSleeper sleeper;
    std::stop_source stop;
    // 30 days are 2,592,000,000 ms, more than the 2,147,483,647 that a signed 32-bit count holds.
    auto task = sleeper.sleep(24h * 30, stop.get_token()); // longer than one Qt timer holds
    std::thread([&] { stop.request_stop(); }).join();
    EXPECT_FALSE(test::runUntilDone(std::move(task)));
}

TEST(BootClock, ReadsTheBootTimeClock) {
    BootClock clock;
    auto read = [] {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    };
    // Reading the system clock on both sides gives exact bounds, so the check needs no tolerance.
    // It works because this clock never runs backwards.
    const auto before = read();
    const auto now = clock.now();
    const auto after = read();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

} // namespace
} // namespace tavrelo
