/*
 * Checks that pool work runs off the calling thread, that the awaiting coroutine comes back to the
 * thread it left, and that results and exceptions survive the trip. One coroutine serves both
 * thread tests, run once from the test's own thread and once inside an actor.
 */
#include "Async/Actor.h"
#include "Async/ThreadPool.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <stdexcept>

namespace tavrelo {
namespace {

QCoro::Task<std::pair<QThread*, QThread*>> workThreadAndResumeThread() {
    QThread* worker = co_await runInThreadPool([] { return QThread::currentThread(); });
    co_return std::pair{worker, QThread::currentThread()};
}

TEST(ThreadPool, WorkRunsOnAPoolThreadAndTheCallerResumesOnItsOwn) {
    auto [worker, resumedOn] = test::runUntilDone(workThreadAndResumeThread());
    EXPECT_NE(worker, QCoreApplication::instance()->thread());
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

TEST(ThreadPool, AnActorAwaitingPoolWorkResumesOnItsThread) {
    struct Worker : Actor {
        Worker() : Actor("test.worker") {}
    };
    auto actor = makeActor<Worker>();
    auto [worker, resumedOn] = test::runUntilDone(actor->call([] { return workThreadAndResumeThread(); }));
    EXPECT_NE(worker, actor->thread());
    EXPECT_EQ(resumedOn, actor->thread());
}

TEST(ThreadPool, ResultsMayBeMoveOnlyAndExceptionsReachTheCaller) {
    // Passing a pool of its own covers the optional second argument, which the other tests leave
    // out.
    QThreadPool pool;
    auto value = test::runUntilDone(runInThreadPool([] { return std::make_unique<int>(42); }, &pool));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 42);
    // A lambda that only throws would deduce void, so int is spelled out.
    EXPECT_THROW(test::runUntilDone(runInThreadPool([]() -> int { throw std::runtime_error("x"); }, &pool)),
                 std::runtime_error);
}

} // namespace
} // namespace tavrelo
