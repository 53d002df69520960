/*
 * Lets a test drive a ConverterModel step by step, with control over time, enumerations and batch
 * events. make() wires the services and builds the model, so a replacement for the engine, the
 * defaults or itemFor has to be in place before it is called. From then on add() leads to the
 * scripted enumeration, which stops at the gate, and start() leads to the scripted batch, which
 * stores its input and leaves the sending end in `sender`. The gate is used from more than one
 * thread and locks its own state; the other records are plain members.
 */
#pragma once
// A converter model over stand-ins: a scripted enumeration (each given path
// is one item, typed by its name, cut at the limit), optionally held until the
// test releases it; a scripted batch whose events the test sends; manual time;
// fake file dialogs; a recording reveal; and a log of every signal in order.

#include "Converter/ConverterModel.h"

#include "Async/AsyncChannel.h"
#include "Platform/MemoryDefaultsDomain.h"

#include "support/AsyncTest.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeImageEngine.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrelo::test {

// With 100 bytes per item a test can work out totals by hand: five rows make 500. The id is
// random, so listing one path twice gives two different items.
inline BatchInputItem listedItem(const std::string& path, std::int64_t bytes = 100) {
    return {Uuid::random(), path, "", bytes, BatchEnumerator::imageTypeIdentifier(path)};
}

// The numbers start at `first`: ("/a", 2, 5) gives /a/5.png and /a/6.png.
inline std::vector<std::string> numberedPaths(const std::string& folder, int count, int first = 0) {
    std::vector<std::string> out;
    out.reserve(std::size_t(count));
    for (int i = first; i < first + count; ++i) out.push_back(folder + "/" + std::to_string(i) + ".png");
    return out;
}

/// Enumerations wait here until the test lets them through, one by one.
class EnumerationGate {
public:
    // Nothing sets the flag back, so from here on each enumeration needs a releaseOne() of its
    // own.
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    // Permits are counted, so one given before an enumeration arrives is kept for it. All waiters
    // are woken and the first to get the lock takes the permit, so the order among several waiters
    // is not fixed.
    void releaseOne() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_ || released_ > 0; });
        // Uses up one permit, so that one release lets exactly one enumeration through. Without a
        // hold the count is left alone.
        if (holding_) --released_;
        --waiting_;
    }
    // Tests poll this to be sure that an add has reached the gate before they release it or change
    // the list.
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    /// The paths of every enumeration that passed, in order.
    void record(const std::vector<std::string>& paths) {
        std::lock_guard lock(mutex_);
        calls_.push_back(paths);
    }
    std::vector<std::vector<std::string>> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int released_ = 0;
    int waiting_ = 0;
    std::vector<std::vector<std::string>> calls_;
};

struct ConverterHarness {
    std::shared_ptr<FakeImageEngine> engine = std::make_shared<FakeImageEngine>();
    std::shared_ptr<MemoryDefaultsDomain> defaults = std::make_shared<MemoryDefaultsDomain>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Bound to the clock made just above: replacing `clock` alone would leave the sleeper on the
    // old one.
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>(*clock);
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<EnumerationGate> gate = std::make_shared<EnumerationGate>();
    std::vector<std::vector<std::string>> revealed;

    // The scripted batch: what it was started with, and its sending end.
    std::vector<std::vector<BatchInputItem>> runs;
    std::vector<BatchSettings> runSettings;
    // Empty until the first scripted run; a later run replaces it, so events go to the latest run.
    std::optional<AsyncChannel<BatchEvent>::Sender> sender;
    int cancels = 0;
    int waits = 0;

    /// The item the scripted enumeration lists for a path.
    std::function<BatchInputItem(const std::string&)> itemFor = [](const std::string& p) { return listedItem(p); };

    std::vector<std::string> signals;
    std::vector<QList<int>> statusChanges;
    // Declared last so that it is destroyed first: its signal handlers and the callbacks of its
    // batch write to the members above.
    std::unique_ptr<app::ConverterModel> model;

    /// `scriptedBatch` false: the real service over `engine`, with `concurrency`.
    void make(bool scriptedBatch = true, int concurrency = 1) {
        app::ConverterModel::Services services;
        services.engine = engine;
        services.maximumConcurrency = concurrency;
        // Holds copies of the gate pointer and of itemFor, so changing itemFor after make() has no
        // effect on this model.
        services.enumerate = [gate = gate, itemFor = itemFor](const std::vector<std::string>& paths, bool,
                                                              int limit) {
            gate->pass();
            gate->record(paths);
            BatchEnumeration out;
            for (const auto& p : paths) {
                // Checked before each path is looked at: with a limit of 1 and two paths, the
                // first is listed and the second sets truncated. A list that just fills the limit
                // is not truncated.
                if (int(out.items.size()) >= limit) {
                    out.truncated = true;
                    break;
                }
                if (p.ends_with(".txt")) {
                    ++out.skippedCount;
                    continue;
                }
                out.items.push_back(itemFor(p));
            }
            return out;
        };
        if (scriptedBatch) {
            services.runBatch = [this](std::vector<BatchInputItem> items, BatchSettings settings) {
                runs.push_back(items);
                runSettings.push_back(settings);
                // Unbounded, so a test can send thousands of events before the model reads the
                // first.
                auto [send, receive] = AsyncChannel<BatchEvent>::make(Buffering::unbounded());
                sender = send;
                // Both callbacks only count. Cancelling therefore does not end the stream; the
                // test has to call finish() on the sender.
                return BatchJob{std::move(receive), [this] { ++cancels; }, [this] { ++waits; }};
            };
        }
        services.fileDialogs = dialogs;
        services.reveal = [this](const std::vector<std::string>& paths) { revealed.push_back(paths); };
        services.clock = clock;
        services.sleeper = sleeper;
        model = std::make_unique<app::ConverterModel>(std::move(services), defaults);
        // Connects after construction, so the log holds nothing that was emitted while the model
        // was being built.
        record();
    }

    void record() {
        using M = app::ConverterModel;
        const std::vector<std::pair<const char*, void (M::*)()>> observed = {
            {"rows", &M::rowsChanged},
            {"totalBytes", &M::totalBytesChanged},
            {"formatCounts", &M::formatCountsChanged},
            {"processedCount", &M::processedCountChanged},
            {"isEnumerating", &M::isEnumeratingChanged},
            {"isRunning", &M::isRunningChanged},
            {"summary", &M::summaryChanged},
            {"skippedCount", &M::skippedCountChanged},
            {"truncated", &M::truncatedChanged},
            {"isPreparingPreview", &M::isPreparingPreviewChanged},
            {"preview", &M::previewChanged},
            {"errorMessage", &M::errorMessageChanged},
            {"settings", &M::settingsChanged},
        };
        for (const auto& [name, signal] : observed)
            QObject::connect(model.get(), signal, [this, name = std::string(name)] { signals.push_back(name); });
        // This signal carries the changed positions and so does not fit the table of signals
        // without arguments.
        QObject::connect(model.get(), &M::rowStatusesChanged, [this](const QList<int>& positions) {
            signals.push_back("rowStatuses");
            statusChanges.push_back(positions);
        });
    }

    int count(const std::string& name) const { return int(std::count(signals.begin(), signals.end(), name)); }

    /// Adds and waits until every add has merged.
    void addAndWait(std::vector<std::string> paths) {
        model->add(std::move(paths));
        // A failed ASSERT here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(runUntil([&] { return !model->isEnumerating(); }));
    }

    /// Starts a scripted run, sends `events`, ends the stream and waits for the run's end.
    void runScripted(const std::vector<BatchEvent>& events) {
        model->start();
        // Relies on start() calling the scripted batch before it returns.
        ASSERT_TRUE(sender.has_value());
        for (const auto& e : events) sender->send(e);
        sender->finish();
        ASSERT_TRUE(runUntil([&] { return !model->isRunning(); }));
    }

    // The reference points into the model's list, so copy the id before rows are added or removed.
    const Uuid& idAt(std::size_t row) const { return model->rows().at(row).item.id; }
};

inline ConversionResult resultFor(const BatchInputItem& item, const std::string& output, std::int64_t out = 40) {
    return {item.url, output, item.byteCount, out, Size{1, 1}, {}};
}

} // namespace tavrelo::test
