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
    values_ = std::move(*outside_);
    outside_.reset();
    return true;
}

std::optional<DefaultsWriteError> MemoryDefaultsDomain::lastWriteError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

Expected<void, DefaultsWriteError> MemoryDefaultsDomain::change(std::string_view key,
                                                                std::optional<DefaultsValue> value) {
    std::lock_guard lock(mutex_);
    if (failure_) {
        lastError_ = failure_;
        return unexpected(*failure_);
    }
    // The same check the file-backed domain makes before it writes.
    if (value) {
        if (auto encoded = encodeJson(Json{{std::string(key), value->toJson()}}); !encoded) {
            lastError_ =
                DefaultsWriteError{DefaultsWriteError::Cause::notEncodable, 0, encoded.error().description};
            return unexpected(*lastError_);
        }
        values_.insert_or_assign(std::string(key), std::move(*value));
    } else {
        values_.erase(std::string(key));
    }
    ++writes_;
    lastError_.reset();
    return {};
}

} // namespace tavrelo
