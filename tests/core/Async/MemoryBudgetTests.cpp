/*
 * Checks a byte budget that hands out reservations and takes the bytes back when a reservation is
 * destroyed. A request that does not fit blocks its thread until enough is released or a stop is
 * requested, so those tests wait on a second thread. One larger than the whole budget is granted
 * when nothing else is held.
 */
#include "Async/MemoryBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stop_token>
#include <thread>

namespace tavrelo {
namespace {

TEST(MemoryBudget, RequestsThatFitGoAtOnceAndReleaseOnDestruction) {
    MemoryBudget budget(100);
    {
        auto a = budget.reserve(40);
        // 40 and 60 fill the budget of 100 exactly, which still counts as fitting. The peak stays
        // at 100 after both are released.
        auto b = budget.reserve(60);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(budget.reserved(), 100);
    }
    EXPECT_EQ(budget.reserved(), 0);
    EXPECT_EQ(budget.peakReserved(), 100);
}

TEST(MemoryBudget, ARequestThatDoesNotFitWaitsForARelease) {
    // Table: what is held first, what a second thread asks for.
    struct Case {
        std::int64_t held, asked;
    };
    // 60 + 60 and 100 + 1 go over 100 only together; 150 is over by itself and has to wait until
    // the 10 are released.
    for (const Case c : {Case{60, 60}, Case{10, 150}, Case{100, 1}}) {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.asked << " asked");
        MemoryBudget budget(100);
        std::optional<MemoryBudget::Reservation> first = budget.reserve(c.held);
        ASSERT_TRUE(first);
        std::atomic<bool> got{false};
        // A plain integer is enough: the thread writes it before it ends and the test reads it
        // after join().
        std::int64_t reservedWhenGot = -1;
        std::thread waiter([&] {
            auto second = budget.reserve(c.asked);
            reservedWhenGot = budget.reserved();
            got = second.has_value();
        });
        // Held together the two would exceed the budget: the second can only
        // have gone once the first was released, whenever the thread ran.
        EXPECT_FALSE(got.load());
        first.reset();
        waiter.join();
        EXPECT_TRUE(got.load());
        EXPECT_EQ(reservedWhenGot, c.asked);
        EXPECT_EQ(budget.peakReserved(), std::max(c.held, c.asked));
        EXPECT_EQ(budget.reserved(), 0);
    }
}

TEST(MemoryBudget, ARequestLargerThanTheBudgetGoesAlone) {
    MemoryBudget budget(100);
    auto huge = budget.reserve(500);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->bytes(), 500);
    EXPECT_EQ(budget.reserved(), 500);
}

TEST(MemoryBudget, AStopRequestEndsTheWaitWithNothing) {
    MemoryBudget budget(100);
    auto held = budget.reserve(100);
    std::stop_source stop;
    // The outer optional tells whether reserve() returned at all, the inner one is its answer.
    std::optional<std::optional<MemoryBudget::Reservation>> result;
    std::thread waiter([&] { result.emplace(budget.reserve(1, stop.get_token())); });
    // The stop may come before or after the thread starts to wait; both must end with nothing.
    stop.request_stop();
    waiter.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(budget.reserved(), 100);
}

TEST(MemoryBudget, AMovedReservationReleasesOnce) {
    MemoryBudget budget(100);
    {
        auto a = budget.reserve(30);
        ASSERT_TRUE(a);
        MemoryBudget::Reservation moved = std::move(*a);
        // The optional still holds the moved-from reservation. Destroying that must release
        // nothing, so the 30 stay reserved.
        a.reset();
        EXPECT_EQ(budget.reserved(), 30);
        auto b = budget.reserve(20);
        ASSERT_TRUE(b);
        moved = std::move(*b); // releases the 30 it held
        EXPECT_EQ(budget.reserved(), 20);
    }
    EXPECT_EQ(budget.reserved(), 0);
}

} // namespace
} // namespace tavrelo
