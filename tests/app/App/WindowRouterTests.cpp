// The windows other than the editor: one per kind, made once by its factory,
// brought forward at every open, hidden (never destroyed) by a close.
#include "App/WindowRouter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <type_traits>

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

// Every kind's factory is given when the router is made: a factory has no
// empty state, so leaving a kind out of the router's factories (or giving it
// nothing to call) does not compile.
static_assert(!std::is_default_constructible_v<WindowRouter::Factory>);
static_assert(!std::is_convertible_v<std::nullptr_t, WindowRouter::Factory>);

struct RouterFixture {
    std::shared_ptr<Model> settingsModel = std::make_shared<Model>(Model{QStringLiteral("settings")});
    int settingsMade = 0;
    int converterMade = 0;
    int onboardingMade = 0;
    WindowRouter router{{
        .converter =
            [this] {
                ++converterMade;
                return new ModelWindow(std::make_shared<Model>());
            },
        .settings =
            [this] {
                ++settingsMade;
                return new ModelWindow(settingsModel);
            },
        .onboarding =
            [this] {
                ++onboardingMade;
                return new QWidget;
            },
    }};
};

TEST(WindowRouter, MakesOneWindowPerKindAndBringsItForwardAtEveryOpen) {
    RouterFixture f;
    EXPECT_EQ(f.router.window(AppWindow::settings), nullptr); // nothing is made before the first open
    EXPECT_EQ(f.settingsMade, 0);

    QWidget* settings = f.router.open(AppWindow::settings);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(f.router.window(AppWindow::settings), settings);
    EXPECT_TRUE(settings->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));

    QWidget* converter = f.router.open(AppWindow::converter);
    ASSERT_NE(converter, nullptr);
    EXPECT_NE(converter, settings);
    ASSERT_TRUE(QTest::qWaitForWindowActive(converter));

    // The second open of a kind reuses its window and makes it the active one again.
    EXPECT_EQ(f.router.open(AppWindow::settings), settings);
    EXPECT_EQ(f.settingsMade, 1);
    EXPECT_EQ(f.converterMade, 1);
    EXPECT_TRUE(QTest::qWaitForWindowActive(settings));
    EXPECT_EQ(QApplication::activeWindow(), settings);

    // A minimised window comes back to its normal state.
    settings->showMinimized();
    EXPECT_EQ(f.router.open(AppWindow::settings), settings);
    EXPECT_FALSE(settings->isMinimized());
    EXPECT_TRUE(settings->isVisible());
}

TEST(WindowRouter, ClosingHidesTheWindowAndTheModelOutlivesIt) {
    RouterFixture f;
    QPointer<QWidget> settings = f.router.open(AppWindow::settings);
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
    EXPECT_EQ(f.router.open(AppWindow::settings), settings.data());
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(f.settingsMade, 1);
    EXPECT_EQ(static_cast<ModelWindow*>(settings.data())->model, f.settingsModel);
}

TEST(WindowRouter, MakesAWindowOnlyAtItsFirstOpen) {
    RouterFixture f;
    const auto before = QApplication::topLevelWidgets().size();
    // Other kinds opened make nothing of this one.
    ASSERT_NE(f.router.open(AppWindow::settings), nullptr);
    EXPECT_EQ(f.router.window(AppWindow::onboarding), nullptr);
    EXPECT_EQ(f.onboardingMade, 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);

    QWidget* onboarding = f.router.open(AppWindow::onboarding);
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_EQ(f.router.window(AppWindow::onboarding), onboarding);
    EXPECT_EQ(f.onboardingMade, 1);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 2);
}

TEST(WindowRouter, AFactoryThatMakesNoWindowOpensNothingAndIsAskedAgain) {
    int asked = 0;
    WindowRouter router({
        .converter = [] { return new QWidget; },
        .settings = [] { return new QWidget; },
        .onboarding = [&asked]() -> QWidget* {
            ++asked;
            return nullptr;
        },
    });
    EXPECT_EQ(router.open(AppWindow::onboarding), nullptr);
    EXPECT_EQ(router.window(AppWindow::onboarding), nullptr);
    EXPECT_EQ(router.open(AppWindow::onboarding), nullptr);
    EXPECT_EQ(asked, 2);
}

TEST(WindowRouter, DeletesItsWindowsWithIt) {
    QPointer<QWidget> settings;
    {
        RouterFixture f;
        settings = f.router.open(AppWindow::settings);
        ASSERT_TRUE(settings);
    }
    EXPECT_FALSE(settings);
}

} // namespace
