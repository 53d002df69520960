/*
 * Counts reserved bytes and their holders under one mutex. reserve() waits on released_ for room
 * and returns a Reservation, whose destruction or overwriting calls release() and wakes the
 * waiters. Moving nulls the source's budget_, so each grant is given back once.
 */
#include "Async/MemoryBudget.h"

#include <algorithm>
#include <utility>

namespace tavrelo {

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (budget_) budget_->release(bytes_);
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
    }
    return *this;
}

MemoryBudget::Reservation::~Reservation() {
    if (budget_) budget_->release(bytes_);
}

MemoryBudget::MemoryBudget(std::int64_t capacity) : capacity_(std::max<std::int64_t>(capacity, 1)) {}

std::optional<MemoryBudget::Reservation> MemoryBudget::reserve(std::int64_t bytes, std::stop_token stop) {
    bytes = std::max<std::int64_t>(bytes, 0);
    std::unique_lock lock(mutex_);
    // With capacity 100 and 80 reserved, 20 passes but 30 waits (110 > 100); 500 passes only when
    // holders_ is 0.
    const bool fits =
        released_.wait(lock, stop, [&] { return holders_ == 0 || reserved_ + bytes <= capacity_; });
    if (!fits) return std::nullopt;
    reserved_ += bytes;
    ++holders_;
    peak_ = std::max(peak_, reserved_);
    return Reservation(this, bytes);
}

void MemoryBudget::release(std::int64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        reserved_ -= bytes;
        --holders_;
    }
    // Wakes all, since waiters need different amounts and a single one woken might still not fit.
    released_.notify_all();
}

std::int64_t MemoryBudget::reserved() const {
    std::lock_guard lock(mutex_);
    return reserved_;
}

std::int64_t MemoryBudget::peakReserved() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

} // namespace tavrelo
