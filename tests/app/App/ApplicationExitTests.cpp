// The application object's ways out that are not the quit: the session's
// logout and the event loop's end run the termination steps, and nothing more.
#include "App/Startup.h"
#include "App/TavreloApplication.h"
#include "EnvironmentFixture.h"
#include "support/AsyncTest.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMetaMethod>
#include <QTimer>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

struct ApplicationFixture {
    test::EnvironmentFixture f;
    test::ScopedEnvironment data{"XDG_DATA_HOME", f.dir.path() + "/data"};
    std::unique_ptr<TavreloApplication> tavrelo;

    ApplicationFixture() {
        const auto storage = prepareStorage();
        if (storage) tavrelo = std::make_unique<TavreloApplication>(f.options(*storage));
    }
    ~ApplicationFixture() {
        if (tavrelo) test::runUntilDone(tavrelo->environment().capture().shutdown());
    }
    Termination& termination() { return tavrelo->environment().termination(); }
};

TEST(TavreloApplication, TheEventLoopsEndRunsTheTerminationSteps) {
    ApplicationFixture a;
    ASSERT_TRUE(a.tavrelo);
    EXPECT_FALSE(a.termination().stepsRan());
    // The loop ends for a reason of its own (aboutToQuit), not through the quit.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(a.termination().stepsRan());
    EXPECT_FALSE(a.termination().isQuitting());
}

TEST(TavreloApplication, TheSessionsLogoutRunsTheTerminationStepsAtOnce) {
    ApplicationFixture a;
    ASSERT_TRUE(a.tavrelo);
    EXPECT_FALSE(a.termination().stepsRan());
    // Only Qt can make the session manager the signal carries; the
    // application's handler reads nothing of it, so the signal is sent as Qt
    // sends it, with no manager.
    const QMetaMethod commitData = QMetaMethod::fromSignal(&QGuiApplication::commitDataRequest);
    ASSERT_TRUE(commitData.isValid());
    void* arguments[] = {nullptr, nullptr};
    QMetaObject::activate(qApp, &QGuiApplication::staticMetaObject,
                          commitData.methodIndex() - QGuiApplication::staticMetaObject.methodOffset(), arguments);
    // Synchronously: the session manager waits for the handler, not for the loop.
    EXPECT_TRUE(a.termination().stepsRan());
    EXPECT_FALSE(a.termination().isQuitting());
}

} // namespace
