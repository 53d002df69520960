/*
 * Checks on which thread an actor's bodies run, where callers resume, how calls are ordered and
 * how long an actor lives. Probe turns each of its methods into a call on the actor and records
 * threads, overlaps and order in plain members, which the tests read back through further calls. A
 * channel inside Probe serves as a gate that holds one body suspended while another runs. The last
 * tests cover callWaiting, which blocks its caller until the result is there, also after the
 * actor's thread has ended.
 */
#include "Async/Actor.h"
#include "Async/AsyncChannel.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrelo {
namespace {

// The thread the application object belongs to, so a QCoreApplication must exist before a test
// asks.
QThread* mainThread() {
    return QCoreApplication::instance()->thread();
}

/// A small actor whose calls record what they see.
class Probe : public Actor {
public:
    // The channel's ends have to be made as a pair, so the two optionals start empty and are
    // filled here, before a call can reach them.
    explicit Probe(std::atomic<QThread*>* destroyedOn = nullptr) : Actor("test.probe"), destroyedOn_(destroyedOn) {
        auto [sender, receiver] = AsyncChannel<int>::make(Buffering::unbounded());
        gateSender_.emplace(sender);
        gate_.emplace(std::move(receiver));
    }
    // Notes the thread that runs the destructor. The atomic is not owned and must outlive the
    // probe; null means nothing is recorded.
    ~Probe() override {
        if (destroyedOn_) destroyedOn_->store(QThread::currentThread());
    }

    QCoro::Task<QThread*> bodyThread() {
        return call([] { return QThread::currentThread(); });
    }

    /// A synchronous section that notes overlaps and its place in the run order.
    QCoro::Task<void> section(int id) {
        // The yields stretch the time spent inside, so a second body running at once would very
        // likely be seen: it would raise inside_ to 2, and maxInside_ keeps that peak.
        return call([this, id] {
            maxInside_ = std::max(maxInside_, ++inside_);
            for (int i = 0; i < 200; ++i) QThread::yieldCurrentThread();
            order_.push_back(id);
            --inside_;
        });
    }

    /// Notes "start", waits for the gate, notes "end"; gives the thread it
    /// resumed on after the wait.
    QCoro::Task<QThread*> waitAtGate() {
        return call([this]() -> QCoro::Task<QThread*> {
            log_.push_back("start");
            // Suspends the body without blocking the actor's thread, which is what lets openGate
            // run in between. Should the gate be opened first, the unbounded buffer keeps the
            // value.
            co_await gate_->next();
            log_.push_back("end");
            co_return QThread::currentThread();
        });
    }

    QCoro::Task<void> openGate(std::string note) {
        return call([this, note] {
            // Logged before the send, so the note has to come before the "end" that the send sets
            // free.
            log_.push_back(note);
            gateSender_->send(1);
        });
    }

    QCoro::Task<int> fail() {
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void.
        return call([]() -> int { throw std::runtime_error("refused"); });
    }

    /// Asks `other` where its bodies run, from this actor; gives both that
    /// answer and the thread this body resumed on.
    QCoro::Task<std::pair<QThread*, QThread*>> askOther(std::shared_ptr<Probe> other) {
        return call([other]() -> QCoro::Task<std::pair<QThread*, QThread*>> {
            QThread* there = co_await other->bodyThread();
            co_return std::pair{there, QThread::currentThread()};
        });
    }

    /// Starts a task on the actor that holds the only lasting reference to it
    /// until `release` delivers a value.
    QCoro::Task<void> holdSelfUntil(AsyncChannel<int>::Receiver release) {
        auto self = std::static_pointer_cast<Probe>(shared_from_this());
        // The receiver is shared so that both this closure and the coroutine it starts can hold
        // it.
        return call([self, release = std::make_shared<AsyncChannel<int>::Receiver>(std::move(release))] {
            // The task is not awaited: the call finishes at once and the coroutine goes on by
            // itself, keeping self in its frame.
            holdWhileWaiting(self, release);
        });
    }

    QCoro::Task<std::vector<std::string>> log() {
        // Returns a copy made on the actor's thread, so the caller never reads log_ while a body
        // writes it.
        return call([this] { return log_; });
    }
    QCoro::Task<std::pair<int, std::vector<int>>> sections() {
        return call([this] { return std::pair{maxInside_, order_}; });
    }

private:
    // Static and with parameters taken by value, so the coroutine's frame owns what it needs after
    // the closure that started it is gone.
    static QCoro::Task<void> holdWhileWaiting(std::shared_ptr<Probe> self,
                                              std::shared_ptr<AsyncChannel<int>::Receiver> release) {
        co_await release->next();
        self.reset(); // the last reference goes here, on the actor's thread
    }

    std::atomic<QThread*>* destroyedOn_;
    std::optional<AsyncChannel<int>::Sender> gateSender_;
    std::optional<AsyncChannel<int>::Receiver> gate_;
    // This and the counters below are touched only inside bodies on the actor's thread, so they
    // need no lock.
    std::vector<std::string> log_;
    int inside_ = 0;
    int maxInside_ = 0;
    std::vector<int> order_;
};

// The probe is taken by value, which keeps the actor alive in this frame across the await. The
// thread is read only after the await, so it shows where the caller resumed.
QCoro::Task<QThread*> bodyThreadThenCallerThread(std::shared_ptr<Probe> probe, QThread** callerResumedOn) {
    QThread* body = co_await probe->bodyThread();
    *callerResumedOn = QThread::currentThread();
    co_return body;
}

TEST(Actor, BodyRunsOnTheActorsThreadAndTheCallerResumesOnItsOwn) {
    auto probe = makeActor<Probe>();
    QThread* callerResumedOn = nullptr;
    QThread* body = test::runUntilDone(bodyThreadThenCallerThread(probe, &callerResumedOn));
    EXPECT_EQ(body, probe->thread());
    EXPECT_NE(body, mainThread());
    EXPECT_EQ(callerResumedOn, mainThread());
}

TEST(Actor, ACallFromAnotherActorResumesOnThatActorsThread) {
    auto asking = makeActor<Probe>();
    auto asked = makeActor<Probe>();
    // The question goes from the main thread to asking and from there to asked, so three threads
    // take part and each answer names a different one.
    auto [there, resumedOn] = test::runUntilDone(asking->askOther(asked));
    EXPECT_EQ(there, asked->thread());
    EXPECT_EQ(resumedOn, asking->thread());
}

// Starts every call before awaiting the first. Awaiting each in turn would leave nothing queued,
// and this caller could never show an overlap or a wrong order.
QCoro::Task<void> runSections(std::shared_ptr<Probe> probe, int first, int count) {
    std::vector<QCoro::Task<void>> started;
    for (int id = first; id < first + count; ++id) started.push_back(probe->section(id));
    for (auto& task : started) co_await task;
}

TEST(Actor, SynchronousSectionsRunOneAtATimeInTheOrderEachCallerMadeThem) {
    auto probe = makeActor<Probe>();
    auto other = makeActor<Probe>();
    // Two callers on two threads: the main thread and another actor.
    auto fromOther = other->call([probe] { return runSections(probe, 1000, 50); });
    test::runUntilDone(runSections(probe, 0, 50));
    test::runUntilDone(std::move(fromOther));

    auto [maxInside, order] = test::runUntilDone(probe->sections());
    EXPECT_EQ(maxInside, 1);
    ASSERT_EQ(order.size(), 100u);
    std::vector<int> fromMain, fromActor;
    // Ids below 1000 come from the main thread and 1000 to 1049 from the other actor. How the two
    // mix is left open; only the order within each caller is checked.
    for (int id : order) (id < 1000 ? fromMain : fromActor).push_back(id);
    EXPECT_TRUE(std::is_sorted(fromMain.begin(), fromMain.end()));
    EXPECT_TRUE(std::is_sorted(fromActor.begin(), fromActor.end()));
    EXPECT_EQ(fromMain.size(), 50u);
}

TEST(Actor, WhileABodyAwaitsAnotherCallRuns) {
    auto probe = makeActor<Probe>();
    // Started before openGate is called, so "start" has to be the first note in the log.
    auto waiting = probe->waitAtGate();
    test::runUntilDone(probe->openGate("other call"));
    QThread* resumedOn = test::runUntilDone(std::move(waiting));
    EXPECT_EQ(resumedOn, probe->thread());
    EXPECT_EQ(test::runUntilDone(probe->log()), (std::vector<std::string>{"start", "other call", "end"}));
}

TEST(Actor, AnExceptionFromTheBodyReachesTheCaller) {
    auto probe = makeActor<Probe>();
    EXPECT_THROW(test::runUntilDone(probe->fail()), std::runtime_error);
    EXPECT_EQ(test::runUntilDone(probe->bodyThread()), probe->thread()); // still serving
}

TEST(Actor, ACallKeepsTheActorAliveUntilItsCallerHasResumed) {
    std::atomic<QThread*> destroyedOn{nullptr};
    auto probe = makeActor<Probe>(&destroyedOn);
    // Taken now because probe is empty after the reset below; later the pointer is only compared.
    QThread* actorThread = probe->thread();
    std::weak_ptr<Probe> weak = probe;
    auto waiting = probe->waitAtGate();
    auto opening = probe->openGate("opened");
    // Drops the test's own reference while two calls are unfinished, so from here on only those
    // calls keep the actor alive.
    probe.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(test::runUntilDone(std::move(waiting)), actorThread);
    test::runUntilDone(std::move(opening));
    // Destruction may come a little after the results, so the test polls for it instead of
    // checking at once.
    ASSERT_TRUE(test::runUntil([&] { return destroyedOn.load() != nullptr; }));
    EXPECT_EQ(destroyedOn.load(), mainThread());
    EXPECT_TRUE(weak.expired());
}

TEST(Actor, LosingTheLastReferenceOnItsOwnThreadDestroysTheActorOnTheMainThread) {
    std::atomic<QThread*> destroyedOn{nullptr};
    auto probe = makeActor<Probe>(&destroyedOn);
    std::weak_ptr<Probe> weak = probe;
    auto [release, released] = AsyncChannel<int>::make(Buffering::unbounded());
    test::runUntilDone(probe->holdSelfUntil(std::move(released)));
    // Leaves the reference inside holdWhileWaiting as the last one. It is dropped on the actor's
    // thread, yet the destructor has to run on the main thread.
    probe.reset();
    EXPECT_FALSE(weak.expired());
    release.send(1);
    ASSERT_TRUE(test::runUntil([&] { return destroyedOn.load() != nullptr; }));
    EXPECT_EQ(destroyedOn.load(), mainThread());
    EXPECT_TRUE(weak.expired());
}

/// Holds the actor's thread until `count` calls are queued behind it. (The
/// bound only keeps a fault from hanging the suite.)
QCoro::Task<void> holdUntilQueued(Probe& probe, std::size_t count) {
    // The body spins without awaiting, so nothing else can run on the actor until enough calls are
    // queued. It uses probe by reference, so the caller must keep the actor alive.
    return probe.call([&probe, count] {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (probe.callsWaiting() < count && std::chrono::steady_clock::now() < bound)
            QThread::yieldCurrentThread();
    });
}

TEST(Actor, AWaitingCallRunsOnTheActorBehindEveryCallPostedBeforeItAndGivesItsResultOrError) {
    auto probe = makeActor<Probe>();
    std::vector<std::string> order; // touched by the actor's bodies only, until the waiting call returns
    // Held until the earlier call and the waiting one are both queued.
    auto held = holdUntilQueued(*probe, 2);
    auto earlier = probe->call([&order] { order.push_back("earlier"); });
    // The main thread blocks here, and by the time it returns both bodies have run. That is why
    // order can be a local captured by reference and read without a lock.
    const QThread* ranOn = probe->callWaiting([&order] {
        order.push_back("waiting");
        return QThread::currentThread();
    });
    EXPECT_EQ(ranOn, probe->thread());
    EXPECT_EQ(order, (std::vector<std::string>{"earlier", "waiting"}));
    EXPECT_THROW(probe->callWaiting([]() -> int { throw std::runtime_error("refused"); }), std::runtime_error);
    EXPECT_EQ(probe->callWaiting([] { return 7; }), 7);
    test::runUntilDone(std::move(held));
    test::runUntilDone(std::move(earlier));
}

TEST(Actor, AWaitingCallRunsOnTheCallingThreadOnceTheActorsThreadHasEnded) {
    // The ended thread's inbox drops the job unrun; dropping it releases the waiter.
    auto probe = makeActor<Probe>();
    probe->thread()->quit();
    // Waiting for the end, not just asking for it, makes sure that the thread can no longer pick
    // up the call below.
    probe->thread()->wait();
    int runs = 0;
    EXPECT_EQ(probe->callWaiting([&] {
        ++runs;
        return QThread::currentThread();
    }),
              mainThread());
    // The body must run once only, not once on each thread.
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace tavrelo
