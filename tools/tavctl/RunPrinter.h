#pragma once
// Printing a capture run's events, shared by the commands that watch a folder.

#include "Command.h"

#include "CaptureMonitor/DirectoryScanner.h"
#include "Foundation/Expected.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <memory>
#include <string>

namespace tavctl {

/// Awaits the run's start, then prints each event as a JSON line (through
/// `toJson`) until the run ends. Quits the application with 1 when the folder
/// cannot be listed, with 0 when the run has ended.
template <class Events, class ToJson>
QCoro::Task<void> printRun(QCoro::Task<tavrelo::Expected<Events, tavrelo::DirectoryScanError>> starting,
                           std::string folder, ToJson toJson) {
    auto started = co_await starting;
    if (!started) {
        std::fprintf(stderr, "tavctl: cannot list %s: %s\n", folder.c_str(),
                     tavrelo::directoryScanErrorName(started.error()));
        QCoreApplication::exit(1);
        co_return;
    }
    while (auto event = co_await started->next()) printJsonLine(toJson(*event));
    QCoreApplication::exit(0);
}

/// Ends a run as the application does when it quits: what is being handled
/// is finished, then the stream ends, and with it `printRun`.
template <class Service> QCoro::Task<void> stopRun(std::shared_ptr<Service> service) {
    co_await service->stop();
}

} // namespace tavctl
