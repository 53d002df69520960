#include "support/AsyncTest.h"

#include <QEventLoop>
#include <QTimer>

namespace tavrelo::test {

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    // Events wake the loop at once; the tick also catches conditions that
    // other threads make true without posting anything here.
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || std::chrono::steady_clock::now() >= giveUp) loop.quit();
    });
    tick.start(std::chrono::milliseconds(1));
    loop.exec();
    return done();
}

bool runPast(std::chrono::milliseconds span) {
    bool past = false;
    QTimer::singleShot(span, Qt::PreciseTimer, [&past] { past = true; });
    return runUntil([&past] { return past; }, span + hangLimit);
}

} // namespace tavrelo::test
