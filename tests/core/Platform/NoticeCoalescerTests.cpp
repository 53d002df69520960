/*
 * Checks how watch batches are merged so that a burst leads to few hand-overs: the first event
 * after a quiet spell comes straight back from add(), later ones are held until takeDue() is
 * called at or after the deadline. Times are passed in as arguments, so the tests run on invented
 * time points without sleeping.
 */
#include "Platform/NoticeCoalescer.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using namespace std::chrono_literals;

namespace {

using TimePoint = NoticeCoalescer::Clock::time_point;
const TimePoint t0{};

WatchBatch batch(std::initializer_list<const char*> names) {
    WatchBatch b;
    for (const char* n : names) b.append(n, 0);
    return b;
}

TEST(NoticeCoalescer, FirstEventAfterQuietGoesOutAtOnceLaterOnesAtLastHandOverPlusLatency) {
    NoticeCoalescer c(200ms);
    auto first = c.add(t0, batch({"a"}));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->paths, std::vector<std::string>{"a"});
    EXPECT_FALSE(c.deadline());

    EXPECT_FALSE(c.add(t0 + 50ms, batch({"b"})));
    EXPECT_FALSE(c.add(t0 + 120ms, batch({"c", "d"})));
    ASSERT_TRUE(c.deadline());
    EXPECT_EQ(*c.deadline(), t0 + 200ms);
    // One millisecond early yields nothing; the deadline itself already counts as due.
    EXPECT_FALSE(c.takeDue(t0 + 199ms));
    auto gathered = c.takeDue(t0 + 200ms);
    ASSERT_TRUE(gathered);
    EXPECT_EQ(gathered->paths, (std::vector<std::string>{"b", "c", "d"}));
    // Paths and flags are parallel lists, so merging batches must keep their lengths equal.
    EXPECT_EQ(gathered->flags.size(), 3u);
    EXPECT_FALSE(c.deadline());
    EXPECT_FALSE(c.takeDue(t0 + 1s));
}

TEST(NoticeCoalescer, QuietIsMeasuredFromTheLastEvent) {
    NoticeCoalescer c(200ms);
    ASSERT_TRUE(c.add(t0, batch({"a"})));
    EXPECT_FALSE(c.add(t0 + 100ms, batch({"b"})));
    ASSERT_TRUE(c.takeDue(t0 + 200ms));
    // 150 ms after the last event: not quiet, due at the hand-over plus latency.
    EXPECT_FALSE(c.add(t0 + 250ms, batch({"c"})));
    EXPECT_EQ(*c.deadline(), t0 + 400ms);
    ASSERT_TRUE(c.takeDue(t0 + 400ms));
    // A full latency of quiet after the last event: out at once again.
    auto next = c.add(t0 + 450ms, batch({"d"}));
    // d comes 50 ms after the hand-over at 400 ms but 200 ms after c: quiet is counted from
    // events, not from hand-overs.
    ASSERT_TRUE(next);
    EXPECT_EQ(next->paths, std::vector<std::string>{"d"});
}

TEST(NoticeCoalescer, ASteadyStreamGoesOutOncePerLatency) {
    NoticeCoalescer c(200ms);
    int handOvers = 0;
    for (auto t = t0; t < t0 + 1s; t += 10ms) {
        // Due notices are taken before the new event is added: at 200 ms this hands over those
        // from 10 to 190 ms, and the event at 200 ms waits for 400 ms.
        if (auto due = c.takeDue(t)) ++handOvers;
        if (c.add(t, batch({"x"}))) ++handOvers;
    }
    // At 0, 200, 400, 600 and 800 ms.
    EXPECT_EQ(handOvers, 5);
}

TEST(NoticeCoalescer, EmptyReadsChangeNothing) {
    NoticeCoalescer c(200ms);
    EXPECT_FALSE(c.add(t0, WatchBatch{}));
    EXPECT_TRUE(c.add(t0 + 10ms, batch({"a"}))); // still the first event of a quiet period
}

} // namespace
