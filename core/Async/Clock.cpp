/*
 * Reads the boot-time clock afresh on each call, keeping no state.
 */
#include "Async/Clock.h"

#include <ctime>

namespace tavrelo {

std::chrono::nanoseconds BootClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // 2 s and 5 ns give 2000000005 ns.
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

} // namespace tavrelo
