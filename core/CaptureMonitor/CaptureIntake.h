#pragma once
// What the capture pipeline needs of the intake: start a run and get its
// event stream, stop it, rescan. CaptureIntakeService provides it through
// ServiceCaptureIntake; tests hand the pipeline a scripted intake instead.

#include "Async/AsyncChannel.h"
#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/DirectoryScanner.h"
#include "CaptureMonitor/IntakeEvent.h"
#include "Foundation/Date.h"
#include "Foundation/Expected.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

namespace tavrelo {

/// Every operation resumes its caller on the caller's own thread.
class CaptureIntake {
public:
    using Events = AsyncChannel<IntakeEvent>::Receiver;

    virtual ~CaptureIntake() = default;
    /// A new run on `folder` (ending the current one): its event stream, or why the folder cannot be listed.
    virtual QCoro::Task<Expected<Events, DirectoryScanError>> start(std::string folder,
                                                                    std::optional<Date> catchUpSince) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> rescan() = 0;
};

/// The intake service itself.
class ServiceCaptureIntake final : public CaptureIntake {
public:
    explicit ServiceCaptureIntake(std::shared_ptr<CaptureIntakeService> service) : service_(std::move(service)) {}

    QCoro::Task<Expected<Events, DirectoryScanError>> start(std::string folder,
                                                            std::optional<Date> catchUpSince) override {
        return service_->start(std::move(folder), catchUpSince);
    }
    QCoro::Task<void> stop() override { return service_->stop(); }
    QCoro::Task<void> rescan() override { return service_->rescan(); }

private:
    std::shared_ptr<CaptureIntakeService> service_;
};

} // namespace tavrelo
