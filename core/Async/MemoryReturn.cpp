#include "Async/MemoryReturn.h"

#include <atomic>
#include <system_error>
#include <thread>

#include <malloc.h>

namespace tavrelo {

namespace {
std::atomic<bool> trimWaiting{false};
std::atomic<unsigned long long> trimsDone{0};
} // namespace

void returnFreeMemorySoon() {
    if (trimWaiting.exchange(true)) return;
    // A short thread of its own, not Qt's global pool: callers include
    // threads of our own (a conversion batch's coordinator) that may still
    // run while the process exits, after that pool has been destroyed.
    try {
        std::thread([] {
            // Cleared first: memory freed while this trims is handed back by the next call's trim.
            trimWaiting = false;
            ::malloc_trim(0);
            ++trimsDone;
        }).detach();
    } catch (const std::system_error&) {
        trimWaiting = false; // no thread to be had now; a later call tries again
    }
}

unsigned long long freeMemoryReturns() {
    return trimsDone.load();
}

} // namespace tavrelo
