/*
 * Converts a list of images in parallel and reports the progress as a stream of events. run() puts
 * the input into a shared Batch and starts a coordinating thread, which runs one thread per item
 * up to the limit and starts the next item when one ends. Item threads only queue their result
 * under the mutex; the coordinator joins them, counts the results and sends the events. An item's
 * started event therefore precedes its result, and the completed event comes last. Cancellation
 * travels through a stop source whose copies share one state.
 */
#include "ImageProcessing/BatchConversion.h"

#include "Async/MemoryReturn.h"
#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"
#include "ImageProcessing/VipsRuntime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <sched.h>

namespace tavrelo {

namespace {

/// One running batch, shared by its coordinator and its item threads.
struct Batch {
    Batch(std::shared_ptr<const ImageProcessingEngine> e, std::vector<BatchInputItem> i, BatchSettings s,
          std::size_t concurrency, AsyncChannel<BatchEvent>::Sender out)
        : engine(std::move(e)), items(std::move(i)), settings(std::move(s)), maximumConcurrency(concurrency),
          sender(std::move(out)) {}

    std::shared_ptr<const ImageProcessingEngine> engine;
    std::vector<BatchInputItem> items;
    BatchSettings settings;
    std::size_t maximumConcurrency = 1;
    AsyncChannel<BatchEvent>::Sender sender;
    std::stop_source stop;

    // Guards `results`. The engine, items and settings are not changed after the threads start, so
    // they are read without it.
    std::mutex mutex;
    std::condition_variable resultReady;
    std::deque<std::pair<std::size_t, BatchEvent>> results; ///< item index, its result event
};

// Runs on the item's own thread and returns its one result event. Cancellation is checked before
// any folder is created, and the token goes to the engine so that a conversion under way can see
// it too.
BatchEvent convertItem(const Batch& batch, const BatchInputItem& item) {
    const std::stop_token stop = batch.stop.get_token();
    if (stop.stop_requested()) return BatchEvent::cancelled(item.id);
    const auto destination = BatchConversionService::preferredDestination(item, batch.settings);
    if (!destination) return BatchEvent::failed(item.id, ConversionError::destinationNotWritable());
    std::error_code ec;
    std::filesystem::create_directories(paths::deletingLastComponent(*destination), ec);
    if (ec) return BatchEvent::failed(item.id, ConversionError::destinationNotWritable());
    try {
        auto result = batch.engine->convert(item.url, batch.settings.options, *destination, stop);
        if (result) return BatchEvent::finished(item.id, std::move(*result));
        // The engine reports cancellation as an error; it is separated here so that the summary
        // does not count it as a failure.
        if (result.error() == ConversionError::cancelled()) return BatchEvent::cancelled(item.id);
        return BatchEvent::failed(item.id, result.error());
    } catch (...) {
        // An exception leaving a thread's body would end the process, so whatever the engine
        // throws becomes a failed item.
        return BatchEvent::failed(item.id, ConversionError::encodingFailed());
    }
}

/// A batch's coordinating thread, joined by the first who waits for it. When
/// its last handle goes unjoined it is let go: the batch, cancelled once its
/// events are dropped, then ends on its own.
class BatchThread {
public:
    explicit BatchThread(std::function<void()> body) : thread_(std::move(body)) {}
    ~BatchThread() {
        // Destroying a std::thread that is still joinable ends the process, so it is detached. The
        // thread holds its own reference to the Batch.
        if (thread_.joinable()) thread_.detach();
    }
    BatchThread(const BatchThread&) = delete;
    BatchThread& operator=(const BatchThread&) = delete;

    // The lock lets several callers wait: the first joins, the others block on the mutex and then
    // find nothing left to join.
    void join() {
        std::lock_guard lock(mutex_);
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::thread thread_;
};

// Byte totals cover succeeded items alone. Started and completed events are not item results and
// change nothing.
void count(BatchSummary& summary, const BatchEvent& event) {
    switch (event.kind()) {
    case BatchEvent::Kind::finished:
        ++summary.succeeded;
        summary.inputBytes += event.result()->inputByteCount;
        summary.outputBytes += event.result()->outputByteCount;
        break;
    case BatchEvent::Kind::failed: ++summary.failed; break;
    case BatchEvent::Kind::cancelled: ++summary.cancelled; break;
    case BatchEvent::Kind::started:
    case BatchEvent::Kind::completed: break;
    }
}

// With no items `parallel` is 0, both loops are skipped and the completed event still goes out.
// With five items and a limit of two, items 0 and 1 start; if 1 ends first, its result is sent and
// item 2 starts while 0 goes on.
void coordinate(const std::shared_ptr<Batch>& batch) {
    const auto startTime = std::chrono::steady_clock::now();
    const std::size_t total = batch->items.size();
    const std::size_t parallel = std::min(total, batch->maximumConcurrency);
    std::optional<VipsRuntime::ParallelPipelines> threadShare;
    if (parallel > 1) threadShare.emplace(static_cast<int>(parallel));

    BatchSummary summary;
    // Keyed by item index, because results arrive in order of completion and each must find its
    // own thread.
    std::map<std::size_t, std::thread> running;
    std::size_t next = 0;
    auto start = [&](std::size_t index) {
        batch->sender.send(BatchEvent::started(batch->items[index].id));
        // The thread captures the shared pointer by value, so the Batch lives at least as long as
        // the thread does.
        running.emplace(index, std::thread([batch, index] {
                            BatchEvent event = convertItem(*batch, batch->items[index]);
                            std::lock_guard lock(batch->mutex);
                            batch->results.emplace_back(index, std::move(event));
                            batch->resultReady.notify_one();
                        }));
    };
    // The first round starts without looking at cancellation.
    for (; next < parallel; ++next) start(next);
    while (!running.empty()) {
        // A placeholder that is overwritten below; it is declared outside the block so that the
        // lock is released before joining and sending.
        std::pair<std::size_t, BatchEvent> done{0, BatchEvent::completed({})};
        {
            std::unique_lock lock(batch->mutex);
            // The condition covers spurious wake-ups as well as a result queued before this wait
            // began.
            batch->resultReady.wait(lock, [&] { return !batch->results.empty(); });
            done = std::move(batch->results.front());
            batch->results.pop_front();
        }
        auto finished = running.find(done.first);
        // The result is already queued, so this wait is brief. The join must come before the
        // erase, which may not destroy a joinable thread.
        finished->second.join();
        running.erase(finished);
        count(summary, done.second);
        batch->sender.send(std::move(done.second));
        // At most one start follows each end, which keeps the number of running threads within
        // `parallel`.
        if (!batch->stop.stop_requested() && next < total) start(next++);
    }
    if (batch->stop.stop_requested()) {
        summary.wasCancelled = true;
        // Items that never started get a cancelled event without a started one, so succeeded,
        // failed and cancelled add up to the number of items.
        for (; next < total; ++next) {
            ++summary.cancelled;
            batch->sender.send(BatchEvent::cancelled(batch->items[next].id));
        }
    }
    // Released only now, after the last item thread has been joined.
    threadShare.reset();
    // The batch's decodes and encodes are freed; a converter left open in
    // the background should not keep their pages.
    returnFreeMemorySoon();
    summary.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime).count();
    batch->sender.send(BatchEvent::completed(summary));
    batch->sender.finish();
}

} // namespace

BatchConversionService::BatchConversionService(std::shared_ptr<const ImageProcessingEngine> engine,
                                               int maximumConcurrency)
    : engine_(std::move(engine)), maximumConcurrency_(std::max(maximumConcurrency, 1)) {}

// One core fewer than given, held between 1 and 4: 1 core gives 1, 4 give 3 and 16 give 4.
int BatchConversionService::defaultConcurrency(int cores) {
    return std::min(std::max(cores - 1, 1), 4);
}

int BatchConversionService::defaultConcurrency() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores this thread may run on, which can be fewer than the machine has. If the
    // call fails, one core is assumed.
    const int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return defaultConcurrency(cores);
}

// Builds the wished path without touching the disk. Nothing is returned for a suffix holding a
// slash or a NUL, which convertItem() reports as a destination that is not writable.
std::optional<std::string> BatchConversionService::preferredDestination(const BatchInputItem& item,
                                                                        const BatchSettings& settings) {
    const std::string& suffix = settings.options.fileNameSuffix;
    // The suffix comes from stored settings or typed text: it must not lead
    // the name out of the chosen folder.
    if (suffix.find('/') != std::string::npos || suffix.find('\0') != std::string::npos) return std::nullopt;
    const std::string stem = paths::splitExtension(paths::lastComponent(item.url)).first;
    // Room is kept for the writer's "-9999", so a numbered name cuts into
    // neither the suffix nor the limit of 255 bytes.
    const std::string name = AtomicFileWriter::fittedName(
        stem, suffix + "." + std::string(preferredFileExtension(settings.options.outputFormat)),
        AtomicFileWriter::numberingRoom);
    std::string folder;
    if (settings.output.kind == BatchOutputLocation::Kind::besideOriginals) {
        folder = paths::deletingLastComponent(item.url);
    } else {
        folder = settings.output.folder;
        if (settings.preserveFolderStructure) {
            std::size_t begin = 0;
            // Rebuilds the subfolder piece by piece, dropping empty, "." and ".." pieces so that
            // the result stays below the chosen folder: "a/../b" adds "a/b". At the last piece
            // find() gives npos, which min() cuts to the length, and the loop ends.
            while (begin <= item.relativeDirectory.size()) {
                const std::size_t end =
                    std::min(item.relativeDirectory.find('/', begin), item.relativeDirectory.size());
                const std::string piece = item.relativeDirectory.substr(begin, end - begin);
                if (!piece.empty() && piece != "." && piece != "..") folder = paths::appendComponent(folder, piece);
                begin = end + 1;
            }
        }
    }
    return paths::appendComponent(folder, name);
}

// Returns at once with the event stream, a cancel function and a wait function. The stop handler
// is set before the thread starts, so a consumer that leaves early still cancels. The wait
// function shares ownership of the thread handle, so dropping its last copy without waiting
// detaches the thread.
BatchJob BatchConversionService::run(std::vector<BatchInputItem> items, BatchSettings settings) const {
    auto [sender, receiver] = AsyncChannel<BatchEvent>::make(Buffering::unbounded());
    auto batch = std::make_shared<Batch>(engine_, std::move(items), std::move(settings),
                                         static_cast<std::size_t>(maximumConcurrency_), sender);
    std::stop_source stop = batch->stop;
    // A consumer that stops listening cancels the batch.
    sender.onTermination([stop]() mutable { stop.request_stop(); });
    auto thread = std::make_shared<BatchThread>([batch] { coordinate(batch); });
    return BatchJob{std::move(receiver), [stop]() mutable { stop.request_stop(); }, [thread] { thread->join(); }};
}

} // namespace tavrelo
