// tavctl intake: runs the capture intake on a folder, with the inotify watcher
// and the image validator, and prints one JSON line per intake event until
// interrupted (SIGINT or SIGTERM). Nothing is in the history here: no file is
// ever "already known".
#include "Command.h"
#include "Async/Interrupts.h"
#include "RunPrinter.h"

#include "CaptureMonitor/CaptureIntakeService.h"
#include "Foundation/Json.h"
#include "Composition/CoreServices.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace tavctl {
namespace {
namespace intake_command {

using namespace tavrelo;

Json eventJson(const IntakeEvent& event) {
    Json out = Json::object();
    out["event"] = intakeEventKindName(event.kind);
    switch (event.kind) {
    case IntakeEvent::Kind::accepted: {
        const DetectedCapture& c = event.capture;
        out["path"] = c.path;
        out["fingerprint"] = c.fingerprint.toJson();
        out["pixelWidth"] = c.pixelWidth;
        out["pixelHeight"] = c.pixelHeight;
        out["typeIdentifier"] = c.typeIdentifier;
        out["detectedAt"] = dateToJson(c.detectedAt);
        out["isCatchUp"] = c.isCatchUp;
        break;
    }
    case IntakeEvent::Kind::rejected:
        out["path"] = event.path;
        out["reason"] = intakeRejectionName(event.reason);
        break;
    case IntakeEvent::Kind::folderUnavailable:
    case IntakeEvent::Kind::permissionDenied: break;
    }
    return out;
}

QCoro::Task<bool> nothingKnown(FileFingerprint) {
    co_return false;
}

int run(const Args& args) {
    std::optional<std::string> folder;
    std::optional<Date> since;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--folder" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (args[i] == "--catch-up-since" && i + 1 < args.size()) {
            char* end = nullptr;
            const double seconds = std::strtod(args[++i].c_str(), &end);
            if (!end || *end != '\0') return usageError("--catch-up-since takes seconds since 2001-01-01 UTC");
            since = Date(seconds);
        } else if (args[i] == "--json") {
            json = true;
        } else {
            return usageError("intake: unexpected " + args[i]);
        }
    }
    if (!folder || !json) return usageError("intake --folder DIR [--catch-up-since SECONDS] --json");

    // Before any actor starts its thread: every thread must leave the signals to the descriptor.
    std::shared_ptr<CaptureIntakeService> service;
    Interrupts interrupts([&service] {
        if (service) stopRun(service);
    });
    if (!interrupts.listening()) return usageError("intake: no signal descriptor");

    service = CoreServices().makeIntake(CaptureIntakeService::IsKnown(&nothingKnown));
    printRun(service->start(*folder, since), *folder, &eventJson);
    return QCoreApplication::exec();
}

const Register intake("intake",
                      "  intake --folder DIR [--catch-up-since SECONDS] --json\n"
                      "                                one JSON line per intake event until interrupted;\n"
                      "                                SECONDS since 2001-01-01 UTC",
                      run);

} // namespace intake_command
} // namespace
} // namespace tavctl
