#pragma once
// Working memory that threads doing large work side by side share. A batch
// conversion runs several files at once; most need a few megabytes, but a
// large WebP or a full-size JPEG with optimised Huffman tables holds its whole
// image, and several of those at once multiply the process's peak. Each piece
// of work reserves what it will hold before it starts and waits while the
// others' reservations leave too little room; what fits goes on meanwhile.
// A request larger than the whole budget waits until nothing else is
// reserved and then goes alone, so every request is served.
//
// Threads: any; waiting blocks the calling thread (a worker's, never the
// main thread).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

namespace tavrelo {

class MemoryBudget {
public:
    /// What one reservation holds until it goes. Move-only.
    class Reservation {
    public:
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

        std::int64_t bytes() const { return bytes_; }

    private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, std::int64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_;
        std::int64_t bytes_;
    };

    /// `capacity` below 1 counts as 1.
    explicit MemoryBudget(std::int64_t capacity);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::int64_t capacity() const { return capacity_; }

    /// Blocks until `bytes` (below 0 counts as 0) fit beside what is reserved,
    /// or nothing is reserved; nothing when `stop` is requested before. The
    /// budget must outlive the reservation.
    std::optional<Reservation> reserve(std::int64_t bytes, std::stop_token stop = {});

    /// The bytes reserved now, and the most ever reserved at once.
    std::int64_t reserved() const;
    std::int64_t peakReserved() const;

private:
    void release(std::int64_t bytes);

    const std::int64_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any released_;
    std::int64_t reserved_ = 0;
    std::int64_t holders_ = 0;
    std::int64_t peak_ = 0;
};

} // namespace tavrelo
