#include "Async/MemoryReturn.h"

#include <QThreadPool>

#include <atomic>

#include <malloc.h>

namespace tavrelo {

namespace {
std::atomic<bool> trimWaiting{false};
std::atomic<unsigned long long> trimsDone{0};
} // namespace

void returnFreeMemorySoon() {
    if (trimWaiting.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        // Cleared first: memory freed while this trims is handed back by the next call's trim.
        trimWaiting = false;
        ::malloc_trim(0);
        ++trimsDone;
    });
}

unsigned long long freeMemoryReturns() {
    return trimsDone.load();
}

} // namespace tavrelo
