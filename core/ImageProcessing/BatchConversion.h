#pragma once
// Converts a list of image files with one set of options, several at a time,
// reporting every step as an event and a summary last, and stopping cleanly
// when cancelled.
//
// Threads: one coordinating thread per batch owns the summary, the order of
// starts and the sending side of the event stream; each started item converts
// on a thread of its own, at most `maximumConcurrency` at once, and hands its
// single result event back to the coordinator, which joins it; the batch's
// owner joins the coordinator through its job (BatchJob::cancelAndWait).
// Events arrive on the consumer's thread (AsyncChannel). While a batch runs,
// libvips gives each of its pipelines a share of the cores instead of all of
// them.

#include "Async/AsyncChannel.h"
#include "ImageProcessing/BatchEnumerator.h"
#include "ImageProcessing/BatchEvent.h"
#include "ImageProcessing/BatchSettings.h"
#include "ImageProcessing/ImageProcessingEngine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrelo {

/// The handle of a running batch.
struct BatchJob {
    AsyncChannel<BatchEvent>::Receiver events;
    std::function<void()> cancelAction;
    /// Blocks until the batch's thread has ended.
    std::function<void()> waitAction;

    /// Cancels the batch; does nothing once it has completed, nor on a job
    /// without a cancel action.
    void cancel() const {
        if (cancelAction) cancelAction();
    }

    /// For the batch's owner when it goes, at exit above all: cancels the
    /// batch and blocks until it has ended, so that no conversion is left
    /// running, no temporary file beside the user's images, and no thread of
    /// the batch behind. The events not yet taken stay in `events`. Returns
    /// at once when the batch has ended already. A batch whose every handle
    /// is dropped without this is cancelled and ends on its own.
    void cancelAndWait() const {
        cancel();
        if (waitAction) waitAction();
    }
};

class BatchConversionService {
public:
    /// `maximumConcurrency` below 1 counts as 1.
    BatchConversionService(std::shared_ptr<const ImageProcessingEngine> engine, int maximumConcurrency);

    int maximumConcurrency() const { return maximumConcurrency_; }

    /// min(max(cores − 1, 1), 4), with the cores this process may run on.
    static int defaultConcurrency();
    static int defaultConcurrency(int cores);

    /// The output path an item should get before the writer's numbering:
    /// stem + suffix + "." + the format's extension, in the item's folder or
    /// the chosen one (plus the item's relative directory without "", "." and
    /// ".." pieces when the structure is kept). A stem too long for the name
    /// to fit 255 bytes with the writer's numbering is shortened at a
    /// character boundary. Nothing when the suffix contains "/" or NUL: the
    /// name must stay one component in that folder.
    static std::optional<std::string> preferredDestination(const BatchInputItem& item, const BatchSettings& settings);

    /// Starts the batch in the background and returns at once. Items are
    /// started in list order; events: started and one result per started
    /// item, cancelled for items never started, completed last.
    BatchJob run(std::vector<BatchInputItem> items, BatchSettings settings) const;

private:
    std::shared_ptr<const ImageProcessingEngine> engine_;
    int maximumConcurrency_;
};

} // namespace tavrelo
