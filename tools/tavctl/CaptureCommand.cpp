// tavctl capture: runs the real capture pipeline on a folder (inotify watcher,
// intake with the application's timings, file routing, the history file in
// --data) and prints one JSON line per pipeline event until interrupted
// (SIGINT or SIGTERM). The routing settings come from the command line.
#include "Command.h"
#include "Async/Interrupts.h"
#include "Options.h"
#include "RunPrinter.h"

#include "CaptureMonitor/CaptureIntake.h"
#include "CaptureMonitor/CaptureIntakeService.h"
#include "Composition/CoreServices.h"
#include "Foundation/Json.h"
#include "Foundation/Paths.h"
#include "Persistence/AppStorageLocations.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>

namespace tavctl {
namespace {
namespace capture_command {

using namespace tavrelo;

const char* const usage = "usage: tavctl capture --folder DIR [--dest DIR] --handling keep|copy|move --data DIR --json";

/// {"event":"captured","record":{...},"isCatchUp":false[,"warning":"copyFailed"]},
/// {"event":"rejected","path":...,"reason":...}, {"event":"folderUnavailable"}, {"event":"permissionDenied"}.
Json eventJson(const PipelineEvent& event) {
    // One overload for each alternative of the event's variant: std::visit does not compile if an
    // alternative has no match here, so a new kind of pipeline event has to get its JSON form
    // before the tool builds again.
    struct Writer {
        Json operator()(const PipelineEvent::Captured& c) const {
            Json out{{"event", "captured"}, {"record", c.record.toJson()}, {"isCatchUp", c.isCatchUp}};
            // The key is left out altogether when there was no warning, so a script should test
            // for its presence and not for null.
            if (c.warning) out["warning"] = routingWarningName(*c.warning);
            return out;
        }
        Json operator()(const PipelineEvent::Rejected& r) const {
            return Json{{"event", "rejected"}, {"path", r.path}, {"reason", intakeRejectionName(r.reason)}};
        }
        Json operator()(const PipelineEvent::FolderUnavailable&) const { return Json{{"event", "folderUnavailable"}}; }
        Json operator()(const PipelineEvent::PermissionDenied&) const { return Json{{"event", "permissionDenied"}}; }
    };
    return std::visit(Writer{}, event.value());
}

// Matching is exact and case-sensitive. Any other text gives nullopt, including the empty string
// that run() passes when --handling is missing, so a missing and a misspelt value both end in the
// same usage error.
std::optional<OriginalHandling> handlingNamed(const std::string& name) {
    if (name == "keep") return OriginalHandling::keepInPlace;
    if (name == "copy") return OriginalHandling::copyToDestination;
    if (name == "move") return OriginalHandling::moveToDestination;
    return std::nullopt;
}

// A relative path is resolved against the current directory of the process first, then
// standardized.
std::string absolutePath(const std::string& path) {
    return paths::standardizedPath(std::filesystem::absolute(path).string());
}

// Checks the arguments, makes the storage folders, sets up the signals, builds the pipeline and
// then stays in the event loop. A usage error returns 2, a storage folder that cannot be made
// returns 1, and otherwise the event loop's exit code is returned.
int run(const Args& args) {
    std::string error;
    const auto options = parseOptions(args, {"folder", "dest", "handling", "data"}, {"json"}, error);
    if (!options) return usageError(error + "\n" + usage);
    const auto handling = handlingNamed(options->value("handling").value_or(""));
    if (!options->value("folder") || !options->value("data") || !handling || !options->has("json"))
        return usageError(usage);

    // The destination stays empty unless --dest is given; nothing here demands one for copy or
    // move.
    CaptureRoutingSettings settings{*handling, std::nullopt};
    if (auto dest = options->value("dest")) settings.destination = absolutePath(*dest);
    const AppStorageLocations storage(absolutePath(*options->value("data")));
    if (auto made = storage.createDirectories(); !made) {
        std::fprintf(stderr, "tavctl: cannot create %s: %s\n", storage.root().c_str(), made.error().message().c_str());
        return 1;
    }

    // Before any actor starts its thread: every thread must leave the signals to the descriptor.
    std::shared_ptr<CapturePipeline> pipeline;
    // The pipeline is captured by reference because it does not exist yet: the pointer is filled
    // in further down, and the callback reads it when a signal arrives. The pointer is declared
    // before the Interrupts object, so it also outlives the callback.
    Interrupts interrupts([&pipeline] {
        if (pipeline) stopRun(pipeline);
    });
    if (!interrupts.listening()) return usageError("capture: no signal descriptor");

    const CoreServices services;
    auto history = services.makeHistory(storage.historyIndexFile());
    // The check for known files and the pipeline below share this one history object, so both work
    // on the same records.
    auto intake = services.makeIntake(CaptureIntakeService::IsKnown(knownFileCheck(history)));
    // The settings are captured by value, so every call answers with the choices of the command
    // line, which do not change during a run.
    auto provider = [settings]() -> QCoro::Task<CaptureRoutingSettings> {
        CaptureRoutingSettings answer = settings; // co_return of an lvalue would move from the capture
        co_return answer;
    };
    pipeline = services.makePipeline(std::make_shared<ServiceCaptureIntake>(intake), history,
                                     CapturePipeline::SettingsProvider(provider));
    const std::string folder = absolutePath(*options->value("folder"));
    printRun(pipeline->start(folder, std::nullopt), folder, &eventJson);
    return QCoreApplication::exec();
}

const Register capture("capture",
                       "  capture --folder DIR [--dest DIR] --handling keep|copy|move --data DIR --json\n"
                       "                                one JSON line per pipeline event until interrupted;\n"
                       "                                the history is DIR/history.json",
                       run);

} // namespace capture_command
} // namespace
} // namespace tavctl
