/*
 * Checks that queued coroutines run one after another and not side by side. Two operations write
 * to a shared trace before and after a sleep on a manual clock, so the test decides when each may
 * finish. The first sleeps far longer than the second, so an overlap would show in the order of
 * the trace.
 */
#include "Capture/SerialTaskChain.h"

#include "support/AsyncTest.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelo {
namespace {

using namespace std::chrono_literals;

TEST(SerialTaskChain, EachOperationStartsAfterThePreviousFinishedInQueueOrder) {
    test::ManualClock clock;
    test::ManualSleeper sleeper(clock);
    app::SerialTaskChain chain;
    std::vector<std::string> trace;
    const auto operation = [&](std::string name, std::chrono::milliseconds takes) {
        return [&trace, &sleeper, name, takes]() -> QCoro::Task<void> {
            // The inner lambda captures nothing and takes its state as parameters. Parameters are
            // copied into the coroutine frame, while captures would stay in the closure, which may
            // be gone when the coroutine resumes.
            return [](std::vector<std::string>& trace, Sleeper& sleeper, std::string name,
                      std::chrono::milliseconds takes) -> QCoro::Task<void> {
                trace.push_back(name + " begins");
                const bool slept = co_await sleeper.sleep(takes);
                (void)slept;
                trace.push_back(name + " ends");
            }(trace, sleeper, name, takes);
        };
    };
    chain.enqueue(operation("slow", 100ms));
    chain.enqueue(operation("fast", 1ms));
    EXPECT_TRUE(trace.empty()); // nothing runs inside enqueue()
    EXPECT_FALSE(chain.isIdle());
    ASSERT_TRUE(test::runUntil([&] { return clock.sleeping() == 1; }));
    clock.advance(100ms);
    ASSERT_TRUE(test::runUntil([&] { return clock.sleeping() == 1; })); // now the second
    clock.advance(1ms);
    test::runUntilDone(chain.whenIdle());
    EXPECT_EQ(trace, (std::vector<std::string>{"slow begins", "slow ends", "fast begins", "fast ends"}));
    EXPECT_TRUE(chain.isIdle());
}

} // namespace
} // namespace tavrelo
