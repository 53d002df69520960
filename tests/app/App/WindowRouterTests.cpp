// The windows other than the editor: one per identifier, made once by its
// factory, brought forward at every open, hidden (never destroyed) by a close.
#include "App/WindowRouter.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

/// What a window's model stands for: owned outside the window, read by it.
struct Model {
    QString text;
};

/// A window over a model, as the converter and settings windows are: it asks
/// to be deleted on close, which the router must override.
class ModelWindow final : public QWidget {
public:
    explicit ModelWindow(std::shared_ptr<Model> model) : model(std::move(model)) {
        setAttribute(Qt::WA_DeleteOnClose, true);
        new QLineEdit(this);
    }
    std::shared_ptr<Model> model;
};

struct RouterFixture {
    WindowRouter router;
    std::shared_ptr<Model> settingsModel = std::make_shared<Model>(Model{QStringLiteral("settings")});
    int settingsMade = 0;
    int converterMade = 0;

    RouterFixture() {
        router.registerWindow(QStringLiteral("settings"), [this] {
            ++settingsMade;
            return new ModelWindow(settingsModel);
        });
        router.registerWindow(QStringLiteral("converter"), [this] {
            ++converterMade;
            return new ModelWindow(std::make_shared<Model>());
        });
    }
};

TEST(WindowRouter, MakesOneWindowPerIdentifierAndBringsItForwardAtEveryOpen) {
    RouterFixture f;
    EXPECT_EQ(f.router.window(QStringLiteral("settings")), nullptr); // nothing is made before the first open
    EXPECT_EQ(f.settingsMade, 0);

    QWidget* settings = f.router.open(QStringLiteral("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(f.router.window(QStringLiteral("settings")), settings);
    EXPECT_TRUE(settings->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));

    QWidget* converter = f.router.open(QStringLiteral("converter"));
    ASSERT_NE(converter, nullptr);
    EXPECT_NE(converter, settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(converter));

    // The second open of an identifier reuses its window and makes it the active one again.
    EXPECT_EQ(f.router.open(QStringLiteral("settings")), settings);
    EXPECT_EQ(f.settingsMade, 1);
    EXPECT_EQ(f.converterMade, 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(settings));
    EXPECT_EQ(QApplication::activeWindow(), settings);

    // A minimised window comes back to its normal state.
    settings->showMinimized();
    EXPECT_EQ(f.router.open(QStringLiteral("settings")), settings);
    EXPECT_FALSE(settings->isMinimized());
    EXPECT_TRUE(settings->isVisible());
}

TEST(WindowRouter, ClosingHidesTheWindowAndTheModelOutlivesIt) {
    RouterFixture f;
    QPointer<QWidget> settings = f.router.open(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->close());
    // A deletion the window asked for would run with the posted deferred deletes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(settings) << "closing destroyed the window";
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(f.settingsModel.use_count(), 2); // the fixture's and the window's
    EXPECT_EQ(static_cast<ModelWindow*>(settings.data())->model->text, "settings");

    // Opened again: the same window over the same model, shown.
    EXPECT_EQ(f.router.open(QStringLiteral("settings")), settings.data());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(f.settingsMade, 1);
    EXPECT_EQ(static_cast<ModelWindow*>(settings.data())->model, f.settingsModel);
}

TEST(WindowRouter, AnIdentifierNobodyRegisteredLogsAndOpensNothing) {
    RouterFixture f;
    const auto before = QApplication::topLevelWidgets().size();
    test::LogCapture log;
    EXPECT_EQ(f.router.open(QStringLiteral("onboarding")), nullptr);
    EXPECT_EQ(f.router.window(QStringLiteral("onboarding")), nullptr);
    EXPECT_FALSE(f.router.isRegistered(QStringLiteral("onboarding")));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, "app");
    EXPECT_EQ(log.lines()[0].level, QtInfoMsg);
    EXPECT_EQ(log.lines()[0].message, "The onboarding window is not available yet");

    // Registered later, the identifier opens normally.
    int made = 0;
    f.router.registerWindow(QStringLiteral("onboarding"), [&made] {
        ++made;
        return new QWidget;
    });
    QWidget* onboarding = f.router.open(QStringLiteral("onboarding"));
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_EQ(made, 1);
}

TEST(WindowRouter, DeletesItsWindowsWithIt) {
    QPointer<QWidget> settings;
    {
        RouterFixture f;
        settings = f.router.open(QStringLiteral("settings"));
        ASSERT_TRUE(settings);
    }
    EXPECT_FALSE(settings);
}

} // namespace
