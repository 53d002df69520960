/*
 * Checks a channel with copyable senders and one receiver: order, buffering, the ways a stream can
 * end and the handler that reports the end. Most tests send from the main thread or a helper
 * thread, then read with drain, which collects values until next() gives nothing. The stream ends
 * when a sender finishes, the last sender goes, the receiver goes or a wait is stopped.
 */
#include "Async/AsyncChannel.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <functional>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace tavrelo {
namespace {

using Channel = AsyncChannel<int>;

// The receiver is held by reference and must outlive the task. The flag is only ever lowered, so
// the caller has to set it to true first.
QCoro::Task<std::vector<int>> drain(Channel::Receiver& receiver, bool* alwaysOnMain = nullptr) {
    std::vector<int> got;
    // The condition tests the optional, not the number in it, so a received 0 does not end the
    // loop.
    while (auto value = co_await receiver.next()) {
        got.push_back(*value);
        if (alwaysOnMain && QThread::currentThread() != QCoreApplication::instance()->thread()) *alwaysOnMain = false;
    }
    co_return got;
}

TEST(AsyncChannel, DeliversInOrderFromAnotherThreadAndResumesTheConsumerOnItsOwn) {
    auto [sender, receiver] = Channel::make(Buffering::unbounded());
    // The thread sends through its own copy while the test still holds the original. The stream
    // therefore ends only through the explicit finish(); without it drain would wait for ever.
    std::thread producer([sender = sender] {
        for (int i = 0; i < 1000; ++i) sender.send(i);
        sender.finish();
    });
    bool alwaysOnMain = true;
    auto got = test::runUntilDone(drain(receiver, &alwaysOnMain));
    producer.join();
    std::vector<int> expected(1000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(alwaysOnMain);
}

// A row sends the values 0 to sent - 1 and lists those that are left to receive.
struct BufferingCase {
    const char* name;
    Buffering buffering;
    int sent;
    std::vector<int> received;
};

TEST(AsyncChannel, BufferingKeepsWhatThePolicySays) {
    const std::vector<BufferingCase> cases = {
        {"unbounded", Buffering::unbounded(), 6, {0, 1, 2, 3, 4, 5}},
        {"newest 3 of 10", Buffering::keepNewest(3), 10, {7, 8, 9}},
        {"newest 3 of 2", Buffering::keepNewest(3), 2, {0, 1}},
        {"newest 1", Buffering::keepNewest(1), 5, {4}},
        {"newest 0 counts as 1", Buffering::keepNewest(0), 5, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [sender, receiver] = Channel::make(c.buffering);
        // All values are sent before the first is taken, so the limit works on the full backlog:
        // of 0 to 9 with a limit of 3, only 7, 8 and 9 stay. send() still returns true when an
        // older value has to make room.
        for (int i = 0; i < c.sent; ++i) EXPECT_TRUE(sender.send(i));
        sender.finish();
        EXPECT_EQ(test::runUntilDone(drain(receiver)), c.received);
    }
}

TEST(AsyncChannel, KeepNewestDropsOnlyWhatWaitsUntaken) {
    auto [sender, receiver] = Channel::make(Buffering::keepNewest(2));
    sender.send(1);
    // Taking 1 empties the buffer, so it does not count towards the limit of 2. Of 2, 3 and 4 only
    // the oldest, 2, is pushed out.
    EXPECT_EQ(test::runUntilDone(receiver.next()), 1);
    sender.send(2);
    sender.send(3);
    sender.send(4);
    sender.finish();
    EXPECT_EQ(test::runUntilDone(drain(receiver)), (std::vector<int>{3, 4}));
}

TEST(AsyncChannel, AWaitingConsumerGetsTheNextValue) {
    auto [sender, receiver] = Channel::make(Buffering::unbounded());
    // A QCoro task starts when it is called, so the consumer is already waiting when the value is
    // sent.
    auto next = receiver.next();
    std::thread([sender = sender] { sender.send(7); }).join();
    EXPECT_EQ(test::runUntilDone(std::move(next)), 7);
}

// The ends are passed as optionals so that a case can drop one with reset(). The test then checks
// whichever ends are left.
struct TerminationCase {
    const char* name;
    /// Ends the stream some way; may consume and replace the ends.
    std::function<void(std::optional<Channel::Sender>&, std::optional<Channel::Receiver>&)> end;
};

TEST(AsyncChannel, TheTerminationHandlerRunsExactlyOnceHoweverTheStreamEnds) {
    const std::vector<TerminationCase> cases = {
        {"every copy of the sender dropped",
         [](auto& s, auto&) {
             {
                 Channel::Sender copy = *s;
                 // The copy still holds the stream open here; it ends when the copy goes out of
                 // scope.
                 s.reset();
             }
         }},
        {"finished twice, then dropped by the consumer",
         [](auto& s, auto& r) {
             s->finish();
             s->finish();
             r.reset();
         }},
        {"dropped by the consumer, then finished",
         [](auto& s, auto& r) {
             r.reset();
             s->finish();
         }},
        {"finished by a copy of the sender",
         [](auto& s, auto& r) {
             {
                 Channel::Sender copy = *s;
                 s.reset();
                 EXPECT_TRUE(copy.send(1)); // still open while a copy lives
                 copy.finish();
             }
             // A finished stream still hands over what was buffered, so 1 arrives although
             // finish() came first.
             EXPECT_EQ(test::runUntilDone(r->next()), 1);
         }},
        {"stop requested while the consumer waits",
         [](auto&, auto& r) {
             std::stop_source stop;
             // The wait begins before the stop is requested, unlike in the next case, where the
             // token is already stopped when next() is called.
             auto next = r->next(stop.get_token());
             std::thread([&] { stop.request_stop(); }).join();
             EXPECT_EQ(test::runUntilDone(std::move(next)), std::nullopt);
             stop.request_stop();
         }},
        {"stop requested before the consumer asks",
         [](auto&, auto& r) {
             std::stop_source stop;
             stop.request_stop();
             EXPECT_EQ(test::runUntilDone(r->next(stop.get_token())), std::nullopt);
             r.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [sender, receiver] = Channel::make(Buffering::unbounded());
        // Atomic because the end may come from another thread, as in the case that requests a stop
        // from one.
        std::atomic<int> runs{0};
        sender.onTermination([&runs] { ++runs; });
        std::optional<Channel::Sender> s(std::move(sender));
        std::optional<Channel::Receiver> r(std::move(receiver));
        c.end(s, r);
        EXPECT_EQ(runs.load(), 1);
        // Whichever end the case left alive must see a closed stream: a sender is refused and a
        // receiver gets nothing.
        if (s) {
            EXPECT_FALSE(s->send(1));
            s->finish();
        }
        if (r) {
            EXPECT_EQ(test::runUntilDone(r->next()), std::nullopt);
        }
        // Dropping the ends that remain is one more chance for the handler to run again, so the
        // count is checked once more.
        s.reset();
        r.reset();
        EXPECT_EQ(runs.load(), 1);
    }
}

TEST(AsyncChannel, AfterFinishTheConsumerStillReceivesWhatWasBuffered) {
    auto [sender, receiver] = Channel::make(Buffering::unbounded());
    int runs = 0;
    sender.onTermination([&runs] { ++runs; });
    sender.send(1);
    sender.send(2);
    sender.finish();
    EXPECT_EQ(runs, 1); // at finish, not when the buffer runs dry
    EXPECT_EQ(test::runUntilDone(drain(receiver)), (std::vector<int>{1, 2}));
}

TEST(AsyncChannel, WhenTheConsumerGivesUpBufferedValuesAreDropped) {
    auto [sender, receiver] = Channel::make(Buffering::unbounded());
    sender.send(1);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(test::runUntilDone(receiver.next(stop.get_token())), std::nullopt);
    // This call carries no stop token, so getting nothing shows that the buffered 1 is gone and
    // the stream is closed for good.
    EXPECT_EQ(test::runUntilDone(receiver.next()), std::nullopt);
}

TEST(AsyncChannel, AHandlerSetAfterTheEndRunsAtOnce) {
    auto [sender, receiver] = Channel::make(Buffering::unbounded());
    sender.finish();
    int runs = 0;
    // The end came before the handler was set, so a handler that ran only at the moment of ending
    // would be missed here.
    sender.onTermination([&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace tavrelo
