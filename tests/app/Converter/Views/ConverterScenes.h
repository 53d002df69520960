#pragma once
// Converter models in the states the window is looked at and tested in, over
// the scripted harness: every row status with a summary, and a run with 3 of
// 10 files processed. tavui builds its pictures from the same scenes.

#include "app/Converter/ConverterModelHarness.h"

#include "Converter/Views/ConverterView.h"
#include "UI/Theme.h"

#include <QApplication>

#include <chrono>

namespace tavrelo::test {

/// The item a scene lists for a path: sized by the table below, typed by its
/// name, and found in a folder when the path has one past "/in/".
inline BatchInputItem sceneItem(const std::string& path) {
    BatchInputItem item = listedItem(path, 250'000);
    if (path.ends_with("/empty.png")) item.byteCount = 0;
    if (path.ends_with("/grown.jpg")) item.byteCount = 100'000;
    const std::string base = "/in/";
    if (const auto at = path.find(base); at != std::string::npos) {
        const std::string rest = path.substr(at + base.size());
        if (const auto slash = rest.rfind('/'); slash != std::string::npos)
            item.relativeDirectory = "in/" + rest.substr(0, slash);
    }
    return item;
}

inline const std::vector<std::string>& everyStatusPaths() {
    static const std::vector<std::string> paths = {
        "/home/u/Pictures/smaller.png", "/home/u/Pictures/grown.jpg",  "/home/u/Pictures/empty.png",
        "/home/u/Pictures/broken.png",  "/home/u/in/trips/2025/beach.png", "/home/u/Pictures/mystery.xyz",
        "/home/u/Pictures/notes.txt",
    };
    return paths;
}

/// Lists every status: done smaller, done larger with two warnings, done from
/// a 0-byte file, failed with a long message, cancelled (in a folder), and a
/// file of an unknown type left pending; one text file skipped; a summary.
inline void showEveryStatus(ConverterHarness& h) {
    h.itemFor = sceneItem;
    h.make();
    h.addAndWait(everyStatusPaths());
    const auto rows = h.model->rows();
    std::vector<BatchEvent> events;
    auto done = [&](std::size_t i, std::int64_t out, std::vector<ConversionWarning> warnings = {}) {
        ConversionResult r = resultFor(rows[i].item, rows[i].item.url + ".webp", out);
        r.warnings = std::move(warnings);
        const auto dot = rows[i].item.url.rfind('.');
        r.output = rows[i].item.url.substr(0, dot) + "-1.webp";
        events.push_back(BatchEvent::started(rows[i].item.id));
        events.push_back(BatchEvent::finished(rows[i].item.id, r));
    };
    done(0, 120'000);
    done(1, 130'000, {ConversionWarning::metadataNotPreserved, ConversionWarning::colorProfileConvertedToSRGB});
    done(2, 2'000);
    events.push_back(BatchEvent::started(rows[3].item.id));
    events.push_back(BatchEvent::failed(rows[3].item.id, ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp)));
    events.push_back(BatchEvent::cancelled(rows[4].item.id));
    events.push_back(BatchEvent::completed(BatchSummary{3, 1, 1, 600'000, 252'000, false, 1.5}));
    // The last row stays pending: a batch started before it was listed.
    h.runScripted(events);
}

/// Ten rows; a run with three processed and the fourth converting.
inline void showRunning(ConverterHarness& h) {
    h.make();
    h.addAndWait(numberedPaths("/home/u/shots", 10));
    const auto rows = h.model->rows();
    h.model->start();
    for (std::size_t i = 0; i < 3; ++i) {
        h.sender->send(BatchEvent::started(rows[i].item.id));
        h.sender->send(BatchEvent::finished(rows[i].item.id, resultFor(rows[i].item, rows[i].item.url + ".webp", 60)));
    }
    h.sender->send(BatchEvent::started(rows[3].item.id));
    using namespace std::chrono_literals;
    runUntil([&] { return h.clock->sleeping() >= 1; });
    h.clock->advance(app::ConverterModel::flushInterval);
    runUntil([&] { return h.model->processedCount() == 3; });
}

/// Ends a scripted run that is still going, so the model can go.
inline void endRun(ConverterHarness& h) {
    if (!h.model || !h.model->isRunning() || !h.sender) return;
    h.sender->finish();
    h.clock->advance(app::ConverterModel::flushInterval);
    runUntil([&] { return !h.model->isRunning(); });
}

} // namespace tavrelo::test
