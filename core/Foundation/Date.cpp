#include "Foundation/Date.h"

namespace tavrelo {

Date Date::now() {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    return fromTimespec(ts);
}

Date Date::fromTimespec(const struct timespec& ts) {
    // Subtract in integers first so that the seconds are exact and only the
    // nanoseconds are rounded: the same file time always gives the same bits.
    return Date(double(static_cast<long long>(ts.tv_sec) - 978307200LL) + double(ts.tv_nsec) * 1e-9);
}

} // namespace tavrelo
