#pragma once
// A defaults domain held in memory, for tests of the code that sits on
// defaults: it starts from given values, counts successful writes, and can be
// told to fail its writes the way a full disk would.

#include "Preferences/DefaultsDomain.h"

#include <mutex>

namespace tavrelo {

class MemoryDefaultsDomain final : public DefaultsDomain {
public:
    explicit MemoryDefaultsDomain(Dictionary initial = {});

    /// While set, every write fails with this error and changes nothing.
    void setWriteFailure(std::optional<DefaultsWriteError> failure);
    /// Writes that succeeded (including ones that stored an equal value); a batch is one write.
    int writeCount() const;
    /// Replaces the contents as another process would; the next synchronize() reports a reload.
    void replaceFromOutside(Dictionary values);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    Dictionary allValues() const override;
    bool synchronize() override;
    std::optional<DefaultsWriteError> lastWriteError() const override;

protected:
    Expected<void, DefaultsWriteError> change(Changes changes) override;

private:
    mutable std::mutex mutex_;
    Dictionary values_;
    std::optional<Dictionary> outside_;
    std::optional<DefaultsWriteError> failure_;
    std::optional<DefaultsWriteError> lastError_;
    int writes_ = 0;
};

} // namespace tavrelo
