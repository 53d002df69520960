#pragma once
// What a running batch reports: each item's start and end, and a summary last.

#include "Foundation/Uuid.h"
#include "ImageProcessing/ConversionError.h"
#include "ImageProcessing/ConversionResult.h"

#include <cstdint>
#include <optional>

namespace tavrelo {

struct BatchSummary {
    int succeeded = 0;
    int failed = 0;
    int cancelled = 0;            ///< cancelled while running or never started
    std::int64_t inputBytes = 0;  ///< of the succeeded items
    std::int64_t outputBytes = 0; ///< of the succeeded items
    bool wasCancelled = false;
    double duration = 0; ///< seconds from the start of the batch's work to its end

    friend bool operator==(const BatchSummary&, const BatchSummary&) = default;
};

class BatchEvent {
public:
    enum class Kind { started, finished, failed, cancelled, completed };

    static BatchEvent started(Uuid id) { return BatchEvent(Kind::started, id); }
    static BatchEvent finished(Uuid id, ConversionResult result) {
        BatchEvent e(Kind::finished, id);
        e.result_ = std::move(result);
        return e;
    }
    static BatchEvent failed(Uuid id, ConversionError error) {
        BatchEvent e(Kind::failed, id);
        e.error_ = error;
        return e;
    }
    static BatchEvent cancelled(Uuid id) { return BatchEvent(Kind::cancelled, id); }
    static BatchEvent completed(BatchSummary summary) {
        BatchEvent e(Kind::completed, Uuid{});
        e.summary_ = summary;
        return e;
    }

    Kind kind() const { return kind_; }
    /// The item of every case but `completed`.
    const Uuid& id() const { return id_; }
    /// `finished` only.
    const std::optional<ConversionResult>& result() const { return result_; }
    /// `failed` only.
    const std::optional<ConversionError>& error() const { return error_; }
    /// `completed` only.
    const std::optional<BatchSummary>& summary() const { return summary_; }

    friend bool operator==(const BatchEvent&, const BatchEvent&) = default;

private:
    BatchEvent(Kind kind, Uuid id) : kind_(kind), id_(id) {}
    Kind kind_;
    Uuid id_;
    std::optional<ConversionResult> result_;
    std::optional<ConversionError> error_;
    std::optional<BatchSummary> summary_;
};

} // namespace tavrelo
