// Tavrelo's entry point: the signals, the application object, one instance
// per session, the storage, then the event loop.
#include "App/QuitDeadline.h"
#include "App/SingleInstance.h"
#include "App/Startup.h"
#include "App/TavreloApplication.h"
#include "Async/Interrupts.h"
#include "Logging/Log.h"
#include "UI/Accessibility.h"

#include <QApplication>
#include <QDBusConnection>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace tavrelo;
using namespace tavrelo::app;

int main(int argc, char** argv) {
    // Tesseract is built with OpenMP; one thread per recognition is far faster
    // when several run at once. Must be set before the first recognition.
    setenv("OMP_THREAD_LIMIT", "1", 0);
    // Before QApplication: the xcb and D-Bus threads it starts must inherit
    // the blocked signals, which then reach only the descriptor.
    Interrupts interrupts({SIGINT, SIGTERM, SIGHUP});
    // Made before the application object and so destroyed after it: the
    // waits for pool threads at its end fall within the quit's deadline.
    QuitDeadline quitDeadline;
    QApplication::setOrganizationName(QStringLiteral("Tavrelo"));
    QApplication::setApplicationName(QStringLiteral("Tavrelo"));
    QApplication application(argc, argv);
    Accessibility::installAccessibleRoles();
    // Closing the last window leaves Tavrelo in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    Log::installHandler();

    SingleInstance instance(QDBusConnection::sessionBus(), SingleInstance::standardLockFile().value_or(std::string()));
    switch (instance.settle()) {
    case SingleInstance::Outcome::reopenedOther:
        return 0;
    case SingleInstance::Outcome::otherUnreachable:
        std::puts("Tavrelo is already running");
        return 0;
    case SingleInstance::Outcome::primary:
    case SingleInstance::Outcome::unguarded:
        break;
    }

    const auto storage = prepareStorage();
    if (!storage) return 1;
    qCInfo(Log::app()) << "Tavrelo" << TAVRELO_VERSION << "started; storage in" << storage->root().c_str();
    sweepTemporaryFiles();

    TavreloApplication tavrelo(TavreloApplication::standardOptions(*storage));
    instance.setOnReopen([&tavrelo] { tavrelo.environment().reopen(); });
    tavrelo.environment().termination().setProcessDeadline(
        [&quitDeadline](std::chrono::milliseconds limit) { quitDeadline.arm(limit); });
    tavrelo.environment().termination().quitOnSignals(interrupts);
    QTimer::singleShot(0, &tavrelo, [&tavrelo] { tavrelo.didFinishLaunching(); });
    return QApplication::exec();
}
