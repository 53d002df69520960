// tavctl convert: runs the real batch service with the real engine over the
// chosen files and folders and prints one JSON line per batch event, the
// summary last. Exit code 0 when every item converted, 1 otherwise. An
// interrupt (SIGINT or SIGTERM) cancels the batch and the command ends with it.
#include "Command.h"
#include "Async/Interrupts.h"
#include "Options.h"

#include "Foundation/Json.h"
#include "ImageProcessing/BatchConversion.h"
#include "ImageProcessing/NativeImageEngine.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <map>
#include <optional>

namespace tavctl {
namespace {
namespace image_command {

using namespace tavrelo;

// Names without the leading dashes. convert() uses this set twice: to see which options take the
// next argument as their value, and to have parseOptions check them. A value option missing here
// would have its value taken for an input file.
const std::set<std::string> kValueOptions = {"format",   "quality",    "max-width", "max-height",  "fit",
                                             "metadata", "background", "suffix",    "concurrency", "out"};
const std::set<std::string> kFlags = {"lossless", "upscale"};

// Splits the text and parses each part, succeeding only with exactly `count` numbers. "800x600"
// with 'x' and 2 gives {800, 600}. Empty parts are kept by the split, so "1,,0,1" has four parts
// and fails at the second, which is not a number. Spaces around a part are allowed.
std::optional<std::vector<double>> numbers(const std::string& text, QChar separator, int count) {
    const QStringList parts = QString::fromStdString(text).split(separator);
    if (parts.size() != count) return std::nullopt;
    std::vector<double> out;
    for (const QString& p : parts) {
        bool ok = false;
        out.push_back(p.trimmed().toDouble(&ok));
        if (!ok) return std::nullopt;
    }
    return out;
}

// Whole decimal numbers only: "12.5", an empty text or a value beyond 64 bits gives nullopt.
std::optional<std::int64_t> integer(const std::string& text) {
    bool ok = false;
    const qlonglong v = QString::fromStdString(text).toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

/// The options of the command line; an error text when one is wrong.
std::optional<ConversionOptions> conversionOptions(const Options& o, std::string& error) {
    // What applies when an option is absent: WebP at quality 0.8, no resizing, metadata stripped,
    // an opaque white background and no suffix. The blocks below each overwrite one field.
    ConversionOptions c{ImageFormat::webp,     0.8,
                        o.has("lossless"),     ResizeMode::none(),
                        o.has("upscale"),      MetadataPolicy::strip,
                        RGBAColor{1, 1, 1, 1}, o.value("suffix").value_or("")};
    if (auto f = o.value("format")) {
        const auto format = imageFormatFromRawValue(*f);
        // The comma expression stores the message in `error` and then yields nullopt as the return
        // value; the other checks here use the same form.
        if (!format) return error = "--format must be png, jpeg, webp, heic or tiff", std::nullopt;
        c.outputFormat = *format;
    }
    if (auto q = o.value("quality")) {
        // A count of 1 makes a decimal comma an error: "0,8" splits into two parts and is refused,
        // while "0.8" passes.
        const auto v = numbers(*q, u',', 1);
        if (!v) return error = "--quality must be a number", std::nullopt;
        c.quality = (*v)[0];
    }
    // The three resize options write the same field, so a later one would silently replace an
    // earlier one. Counting them lets the check below refuse the combination: --max-width 800 with
    // --fit 800x600 reaches 2.
    int resizes = 0;
    if (auto w = o.value("max-width")) {
        const auto n = integer(*w);
        if (!n) return error = "--max-width must be an integer", std::nullopt;
        c.resize = ResizeMode::maxWidth(*n), ++resizes;
    }
    if (auto h = o.value("max-height")) {
        const auto n = integer(*h);
        if (!n) return error = "--max-height must be an integer", std::nullopt;
        c.resize = ResizeMode::maxHeight(*n), ++resizes;
    }
    if (auto fit = o.value("fit")) {
        const auto box = numbers(*fit, u'x', 2);
        if (!box) return error = "--fit must be WxH", std::nullopt;
        // The box is parsed as floating point and any fraction is cut off, so 800.9x600 becomes
        // 800 by 600.
        c.resize = ResizeMode::fit(static_cast<std::int64_t>((*box)[0]), static_cast<std::int64_t>((*box)[1]));
        ++resizes;
    }
    if (resizes > 1) return error = "give at most one of --max-width, --max-height and --fit", std::nullopt;
    if (auto m = o.value("metadata")) {
        const auto policy = metadataPolicyFromRawValue(*m);
        if (!policy) return error = "--metadata must be preserve or strip", std::nullopt;
        c.metadata = *policy;
    }
    if (auto b = o.value("background")) {
        const auto v = numbers(*b, u',', 4);
        if (!v) return error = "--background must be R,G,B,A (each 0...1)", std::nullopt;
        c.opaqueBackground = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    }
    return c;
}

// Batch events carry only an item's id; `inputs` maps it back to the path for the output. An id
// that is not in the map gives an empty "input" instead of failing.
Json eventJson(const BatchEvent& e, const std::map<Uuid, std::string>& inputs) {
    auto item = [&](const char* name) {
        const auto it = inputs.find(e.id());
        return Json{{"event", name}, {"id", e.id().toString()}, {"input", it != inputs.end() ? it->second : ""}};
    };
    switch (e.kind()) {
    case BatchEvent::Kind::started: return item("started");
    case BatchEvent::Kind::cancelled: return item("cancelled");
    case BatchEvent::Kind::failed: {
        Json j = item("failed");
        j["error"] = describe(*e.error());
        return j;
    }
    case BatchEvent::Kind::finished: {
        const ConversionResult& r = *e.result();
        Json j = item("finished");
        j["output"] = r.output;
        j["inputBytes"] = r.inputByteCount;
        j["outputBytes"] = r.outputByteCount;
        j["width"] = static_cast<std::int64_t>(r.outputPixelSize.width);
        j["height"] = static_cast<std::int64_t>(r.outputPixelSize.height);
        j["warnings"] = Json::array();
        for (auto w : r.warnings) j["warnings"].push_back(std::string(rawValue(w)));
        return j;
    }
    // The summary concerns the whole batch, so its line has no id or input. consume() adds the
    // enumeration's figures to it.
    case BatchEvent::Kind::completed: {
        const BatchSummary& s = *e.summary();
        return Json{{"event", "completed"},           {"succeeded", s.succeeded},   {"failed", s.failed},
                    {"cancelled", s.cancelled},       {"inputBytes", s.inputBytes}, {"outputBytes", s.outputBytes},
                    {"wasCancelled", s.wasCancelled}, {"duration", s.duration}};
    }
    }
    return Json::object();
}

// The parameters are taken by value on purpose: they live in the coroutine's frame, while the
// timer callback that starts it returns at the first suspension and its own copies go away.
QCoro::Task<void> consume(AsyncChannel<BatchEvent>::Receiver events, std::map<Uuid, std::string> inputs,
                          BatchEnumeration enumeration) {
    int exitCode = 0;
    while (auto event = co_await events.next()) {
        Json line = eventJson(*event, inputs);
        if (event->kind() == BatchEvent::Kind::completed) {
            // These two come from collecting the files, before the batch began. They are reported
            // but do not affect the exit code, which depends on failed and cancelled items.
            line["skipped"] = enumeration.skippedCount;
            line["truncated"] = enumeration.truncated;
            const BatchSummary& s = *event->summary();
            if (s.failed > 0 || s.cancelled > 0) exitCode = 1;
        }
        printJsonLine(line);
    }
    // Reached when the channel has no more events. This ends the exec() call in convert() and
    // becomes the value it returns.
    QCoreApplication::exit(exitCode);
}

int convert(const Args& args) {
    // Separates options from inputs, so that they may be mixed in any order: "a.png --out dir
    // b.png" gives the options {--out, dir} and the inputs {a.png, b.png}.
    Args named;
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) == 0) {
            named.push_back(a);
            // The next argument is taken as the value whatever it looks like, even with leading
            // dashes. A value option at the very end is passed on alone, for parseOptions to
            // judge.
            if (kValueOptions.count(a.substr(2)) && i + 1 < args.size()) named.push_back(args[++i]);
        } else {
            inputs.push_back(a);
        }
    }
    std::string error;
    const auto options = parseOptions(named, kValueOptions, kFlags, error);
    if (!options) return usageError(error);
    const auto conversion = conversionOptions(*options, error);
    if (!conversion) return usageError(error);
    const auto out = options->value("out");
    if (!out) return usageError("--out DIR is required");
    if (inputs.empty()) return usageError("give at least one file or folder");
    int concurrency = BatchConversionService::defaultConcurrency();
    if (auto c = options->value("concurrency")) {
        const auto n = integer(*c);
        if (!n || *n < 1) return usageError("--concurrency must be a positive integer");
        concurrency = static_cast<int>(*n);
    }

    // Before any thread starts, libvips' among them: every thread must leave
    // the signals to the descriptor. An interrupt cancels the batch, which
    // then reports its end as usual.
    std::optional<BatchJob> job;
    // The job is captured by reference and is still empty here; it is filled once the batch
    // starts. Being declared before the Interrupts object, it is also destroyed after it, so the
    // callback cannot meet a dead job.
    Interrupts interrupts([&job] {
        if (job) job->cancel();
    });
    if (!interrupts.listening()) return usageError("convert: no signal descriptor");

    BatchEnumeration enumeration = BatchEnumerator::enumerate(inputs, true, BatchEnumerator::defaultLimit);
    // The paths are kept by id for the event lines, since the events name an item by its id.
    std::map<Uuid, std::string> paths;
    for (const auto& item : enumeration.items) paths[item.id] = item.url;
    const BatchConversionService service(std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current()),
                                         concurrency);
    // The batch starts here, ahead of the event loop. The job stays in this function for
    // cancelling, while its event receiver is moved out into the coroutine below.
    job.emplace(service.run(enumeration.items, BatchSettings{*conversion, BatchOutputLocation::inFolder(*out), false}));
    // Start consuming from inside the event loop, so that its end can stop the loop.
    QTimer::singleShot(0, [events = std::move(job->events), paths, enumeration]() mutable {
        consume(std::move(events), std::move(paths), std::move(enumeration));
    });
    const int exitCode = QCoreApplication::exec();
    // Nothing of the batch may outlive the command: no conversion still
    // running, no temporary file beside the outputs.
    job->cancelAndWait();
    return exitCode;
}

const Register reg("convert",
                   "  convert [--format F] [--quality Q] [--lossless] [--max-width N|--max-height N|--fit WxH]\n"
                   "          [--upscale] [--metadata preserve|strip] [--background R,G,B,A] [--suffix S]\n"
                   "          [--concurrency N] --out DIR FILE|DIR...\n"
                   "      convert images with the batch service; one JSON line per event, the summary last",
                   convert);

} // namespace image_command
} // namespace
} // namespace tavctl
