// The converter model driving a real batch, as the window would, against
// `tavctl convert` and the other tools in bench/batch_convert.sh; and how long
// the main thread is kept busy while it does.
//
//   bench_converter_model [--format F] [--quality Q] [--lossless] [--max-width N|--max-height N|--fit WxH]
//                         [--upscale] [--metadata preserve|strip] [--suffix S] [--concurrency N]
//                         --out DIR FILE|DIR...
//   bench_converter_model --responsiveness N [--flood]
//
// The first form sets the model's settings record field by field from the
// options `tavctl convert` takes (output folder chosen, structure not kept,
// as tavctl writes), adds the files and folders in one add, starts, runs until
// the batch has ended and prints one JSON line: the summary, the flushes, the
// seconds, and the longest main-thread step. Exits 1 when a file failed.
//
// The second makes N UI-like PNGs of about 320 × 200 in a private temporary
// folder, adds them in one add and converts them to WebP beside themselves,
// while a 1 ms heartbeat timer records every gap of the main thread. It prints
// the longest gap and its 99th percentile for the merge, for start() and for
// the run, the flushes, and the RSS at the start, after 1,000 files and at the
// end. With --flood an engine stand-in answers every file at once without
// touching the disk, so the 2N + 1 events come as fast as the service sends.
// Not a test: a timing goal lives here, never in a test.

#include "ConverterBench.h"

#include "Converter/ConverterModel.h"

#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/NativeImageEngine.h"
#include "ImageProcessing/VipsRuntime.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace tavrelo;
using namespace tavrelo::app;
using Clock = std::chrono::steady_clock;
using bench::Heartbeat;
using bench::InstantEngine;
using bench::makeScreens;
using bench::runUntil;

namespace {

double rssMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

struct Arguments {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> inputs;
};

Arguments parse(int argc, char** argv) {
    static const std::set<std::string> valued = {"format",   "quality", "max-width",   "max-height", "fit",
                                                 "metadata", "suffix",  "concurrency", "out",        "responsiveness"};
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) == 0) {
            const std::string name = arg.substr(2);
            if (valued.contains(name) && i + 1 < argc)
                a.values[name] = argv[++i];
            else
                a.flags.insert(name);
        } else {
            a.inputs.push_back(arg);
        }
    }
    return a;
}

/// The settings record, one field at a time, from tavctl's options.
ConverterSettings settingsFrom(const Arguments& a) {
    ConverterSettings s;
    const auto value = [&](const char* k) {
        return a.values.contains(k) ? std::optional(a.values.at(k)) : std::nullopt;
    };
    if (auto f = value("format")) s.format = imageFormatFromRawValue(*f).value_or(ImageFormat::png);
    if (auto q = value("quality")) s.quality = std::stod(*q);
    s.lossless = a.flags.contains("lossless");
    if (auto w = value("max-width")) s.resizeKind = ResizeKind::maxWidth, s.resizeWidth = std::stoll(*w);
    if (auto h = value("max-height")) s.resizeKind = ResizeKind::maxHeight, s.resizeHeight = std::stoll(*h);
    if (auto box = value("fit")) {
        s.resizeKind = ResizeKind::fit;
        s.resizeWidth = std::stoll(box->substr(0, box->find('x')));
        s.resizeHeight = std::stoll(box->substr(box->find('x') + 1));
    }
    s.allowUpscaling = a.flags.contains("upscale");
    if (auto m = value("metadata")) s.stripMetadata = *m != "preserve";
    if (auto x = value("suffix")) s.suffix = *x;
    if (auto out = value("out")) {
        // The folder dialog gives an absolute path; the model takes no other.
        s.useOutputFolder = true;
        s.outputFolderPath = std::filesystem::absolute(*out).lexically_normal().string();
    }
    s.preserveFolderStructure = false;
    return s;
}

int convertFiles(const Arguments& a) {
    const int concurrency = a.values.contains("concurrency") ? std::stoi(a.values.at("concurrency"))
                                                             : BatchConversionService::defaultConcurrency();
    auto model =
        bench::makeConverterModel(std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current()), concurrency);
    model->setSettings(settingsFrom(a));
    Heartbeat heartbeat;
    const auto began = Clock::now();
    model->add(a.inputs);
    runUntil([&] { return !model->isEnumerating(); });
    if (!model->canStart()) {
        std::fprintf(stderr, "bench_converter_model: nothing to convert (%zu files listed)\n", model->rows().size());
        return 2;
    }
    QElapsedTimer start;
    start.start();
    model->start();
    heartbeat.step("start", double(start.nsecsElapsed()) / 1e6);
    heartbeat.phase("run");
    runUntil([&] { return !model->isRunning(); });
    heartbeat.phase("end");
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    const BatchSummary s = model->summary().value_or(BatchSummary{});
    std::printf("{\"succeeded\":%d,\"failed\":%d,\"cancelled\":%d,\"inputBytes\":%lld,\"outputBytes\":%lld,"
                "\"seconds\":%.3f,\"flushes\":%d,\"longestStepMs\":%.2f}\n",
                s.succeeded, s.failed, s.cancelled, static_cast<long long>(s.inputBytes),
                static_cast<long long>(s.outputBytes), seconds, model->flushCount(), heartbeat.longestOverall());
    return s.failed > 0 ? 1 : 0;
}

int responsiveness(int count, bool flood) {
    const double rssAtStart = rssMegabytes();
    QTemporaryDir folder; // 0700, removed at the end
    const std::string path = folder.path().toStdString();
    makeScreens(path, count);
    std::shared_ptr<const ImageProcessingEngine> engine;
    if (flood)
        engine = std::make_shared<InstantEngine>();
    else
        engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
    auto model = bench::makeConverterModel(engine, BatchConversionService::defaultConcurrency());
    ConverterSettings s = model->settings();
    s.format = ImageFormat::webp;
    model->setSettings(s);

    Heartbeat heartbeat;
    heartbeat.phase("merge");
    model->add({path});
    runUntil([&] { return !model->isEnumerating(); });
    heartbeat.phase("idle");
    QElapsedTimer start;
    start.start();
    model->start();
    heartbeat.step("start", double(start.nsecsElapsed()) / 1e6);
    heartbeat.phase("run");
    double rssAfter1000 = 0;
    QObject::connect(model.get(), &ConverterModel::processedCountChanged, [&] {
        if (rssAfter1000 == 0 && model->processedCount() >= std::min(1000, count)) rssAfter1000 = rssMegabytes();
    });
    runUntil([&] { return !model->isRunning(); });
    heartbeat.phase("end");
    const double rssAtEnd = rssMegabytes();
    std::printf("%s%d files: merge longest %.1f ms p99 %.1f ms; start() %.1f ms; run longest %.1f ms p99 %.1f ms; "
                "flushes %d; converted %d; RSS start %.0f MB, after 1000 %.0f MB, end %.0f MB\n",
                flood ? "flood, " : "", int(model->rows().size()), heartbeat.longest("merge"),
                heartbeat.percentile99("merge"), heartbeat.longest("start"), heartbeat.longest("run"),
                heartbeat.percentile99("run"), model->flushCount(), model->summary() ? model->summary()->succeeded : 0,
                rssAtStart, rssAfter1000, rssAtEnd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!VipsRuntime::ensureInitialized()) {
        std::fprintf(stderr, "libvips could not start\n");
        return 2;
    }
    const Arguments a = parse(argc, argv);
    if (a.values.contains("responsiveness"))
        return responsiveness(std::stoi(a.values.at("responsiveness")), a.flags.contains("flood"));
    if (!a.values.contains("out") || a.inputs.empty()) {
        std::fprintf(stderr, "usage: bench_converter_model [tavctl convert options] --out DIR FILE|DIR...\n"
                             "       bench_converter_model --responsiveness N [--flood]\n");
        return 2;
    }
    return convertFiles(a);
}
