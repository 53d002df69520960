/*
 * Keeps settings in a dictionary behind a mutex and imitates the outcomes of a stored domain.
 * Contents set from outside wait in a separate slot until synchronize() swaps them in, so readers
 * keep seeing the old values until then. Changes go to a copy that replaces the values only when
 * the whole batch succeeds.
 */
#include "Platform/MemoryDefaultsDomain.h"

namespace tavrelo {

MemoryDefaultsDomain::MemoryDefaultsDomain(Dictionary initial) : values_(std::move(initial)) {}

void MemoryDefaultsDomain::setWriteFailure(std::optional<DefaultsWriteError> failure) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
}

int MemoryDefaultsDomain::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void MemoryDefaultsDomain::replaceFromOutside(Dictionary values) {
    std::lock_guard lock(mutex_);
    // A second call before synchronize() replaces the waiting contents rather than merging with
    // them.
    outside_ = std::move(values);
}

std::optional<DefaultsValue> MemoryDefaultsDomain::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

DefaultsDomain::Dictionary MemoryDefaultsDomain::allValues() const {
    std::lock_guard lock(mutex_);
    return values_;
}

bool MemoryDefaultsDomain::synchronize() {
    std::lock_guard lock(mutex_);
    if (!outside_) return false;
    // The waiting contents replace everything, including changes written since they were handed
    // in.
    values_ = std::move(*outside_);
    outside_.reset();
    return true;
}

std::optional<DefaultsWriteError> MemoryDefaultsDomain::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

Expected<void, DefaultsWriteError> MemoryDefaultsDomain::change(Changes changes) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        lastError_ = failure_;
        return unexpected(*failure_);
    }
    // If a batch sets "a" and then fails to encode "b", returning drops this copy: "a" stays unset
    // and the write count does not move.
    Dictionary next = values_;
    for (auto& [key, value] : changes) {
        if (!value) {
            next.erase(key);
            continue;
        }
        // The same check the file-backed domain makes before it writes.
        if (auto encoded = encodeJson(Json{{key, value->toJson()}}); !encoded) {
            lastError_ = DefaultsWriteError{DefaultsWriteError::Cause::notEncodable, 0, encoded.error().description};
            return unexpected(*lastError_);
        }
        next.insert_or_assign(key, std::move(*value));
    }
    values_ = std::move(next);
    ++writes_;
    lastError_.reset();
    return {};
}

} // namespace tavrelo
