#pragma once
// CPU-heavy work (decoding, encoding, recognition) runs on a QThreadPool, so
// neither the main thread nor an actor's thread is held up by it.
//
//   auto work = [path] { return decode(path); };
//   QImage image = co_await runInThreadPool(work);
//
// (Name the function first: GCC 12 miscompiles a lambda written inside the
// awaited expression.)
//
// The awaiting coroutine resumes on its own thread with the result (or the
// exception the work threw). The work is synchronous; it observes
// cancellation by looking at a std::stop_token it captured.

#include "Async/Handoff.h"

#include <QThreadPool>

namespace tavrelo {

template <class F>
QCoro::Task<detail::CallResult<F>> runInThreadPool(F work, QThreadPool* pool = QThreadPool::globalInstance()) {
    static_assert(!detail::TaskValue<std::invoke_result_t<F&>>::isTask,
                  "pool threads run no event loop: the work must be synchronous");
    auto toPool = [pool](std::function<void()> job) { detail::startInPool(pool, std::move(job)); };
    detail::HandoffAwaiter<F, decltype(toPool)> handoff(std::move(work), std::move(toPool));
    co_return co_await handoff;
}

} // namespace tavrelo
