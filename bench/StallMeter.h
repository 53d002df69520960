#pragma once
// How long the main thread was held up in one go: the longest lateness of a
// 1 ms repeating timer while the meter lives. An idle event loop on the same
// machine shows what the machine itself adds.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tavrelo::bench {

class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_ - 1'000'000);
            last_ = now;
        });
        clock_.start();
        timer_.start(1);
    }
    /// The time since the last tick counts too: work that ended just now
    /// held the thread that long.
    double longestMs() const {
        const qint64 sinceLastTick = clock_.nsecsElapsed() - last_ - 1'000'000;
        return static_cast<double>(std::max(longest_, sinceLastTick)) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace tavrelo::bench
