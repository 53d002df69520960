#include "App/QuitDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace tavrelo::app;
using namespace std::chrono_literals;

namespace {

/// Waits on the condition, never on a fixed time.
bool eventually(const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(QuitDeadline, EndsTheProcessOnceTheDeadlinePassesWhateverStillRuns) {
    std::atomic<int> ended = 0;
    std::thread::id endedOn;
    QuitDeadline deadline([&] {
        endedOn = std::this_thread::get_id();
        ++ended;
    });
    deadline.arm(0ms);
    deadline.arm(0ms); // a second quit arms nothing more
    ASSERT_TRUE(eventually([&] { return ended.load() == 1; }));
    // From its own thread: the main thread may be the one that waits.
    EXPECT_NE(endedOn, std::this_thread::get_id());
    EXPECT_EQ(ended.load(), 1);
}

TEST(QuitDeadline, AProcessThatEndsFirstDisarmsIt) {
    std::atomic<int> ended = 0;
    {
        QuitDeadline deadline([&] { ++ended; });
        deadline.arm(1h);
    } // destroyed at once, long before the hour
    {
        QuitDeadline unarmed([&] { ++ended; });
    }
    EXPECT_EQ(ended.load(), 0);
}

} // namespace
