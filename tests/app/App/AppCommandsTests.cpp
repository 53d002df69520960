/*
 * Drives the application's commands with simulated key presses and checks which window they act
 * on. The fixture builds AppCommands over a real environment, with two plain windows and counters
 * in place of the show and quit callbacks. Each test activates a window first, because a
 * shortcut's effect depends on the active window, then sends keys and reads the editor model, the
 * counters or the window's visibility.
 */
#include "App/AppCommands.h"

#include "EnvironmentFixture.h"
#include "App/Startup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

/// The commands over a real environment, a plain window standing in for the
/// editor's, and another window with a line edit.
struct CommandsFixture {
    test::EnvironmentFixture env;
    // Declared after env, whose directory it uses, and already in force when the constructor body
    // calls prepareStorage.
    test::ScopedEnvironment data{"XDG_DATA_HOME", env.dir.path() + "/data"};
    QWidget editorWindow;
    QWidget otherWindow;
    QLineEdit* lineEdit = new QLineEdit(&otherWindow);
    int shows = 0;
    int quits = 0;
    // Declared last, so it is destroyed first, while the windows and the environment it refers to
    // still exist.
    std::unique_ptr<AppCommands> commands;

    CommandsFixture() {
        auto& environment = env.make(*prepareStorage());
        (new QVBoxLayout(&otherWindow))->addWidget(lineEdit);
        commands = std::make_unique<AppCommands>(
            environment,
            EditorWindowAccess{
                .show = [this] { ++shows; },
                .window = [this]() -> QWidget* { return &editorWindow; },
                .canvas = [] { return nullptr; },
            },
            [this] { ++quits; });
    }
    EditorModel& editor() { return env.environment->editor(); }

    // Returns once Qt reports the window as active. The assertion leaves only this helper when the
    // wait fails; the calling test carries on with a failure recorded.
    void activate(QWidget& window) {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(test::runUntil([&] { return QApplication::activeWindow() == &window; }));
    }
};

TEST(AppCommands, EachZoomInIsANewRequest) {
    CommandsFixture f;
    f.activate(f.editorWindow);
    // The serial counts requests: three presses of Ctrl and plus take it from n to n + 3, and the
    // press with the equal key, the second shortcut for the same command, to n + 4.
    const auto before = f.editor().zoomRequest().serial;
    for (int i = 0; i < 3; ++i) QTest::keyClick(&f.editorWindow, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(f.editor().zoomRequest(), (EditorModel::ZoomRequest{EditorModel::ZoomKind::zoomIn, before + 3}));
    QTest::keyClick(&f.editorWindow, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(f.editor().zoomRequest().serial, before + 4);
}

TEST(AppCommands, EditorKeysInAnotherWindowStayThere) {
    CommandsFixture f;
    f.activate(f.editorWindow); // the editor window gets its actions when shown
    f.activate(f.otherWindow);
    f.lineEdit->setFocus();
    // The whole request is kept, serial included, so even a repeated zoom of the same kind would
    // show up as a difference.
    const auto zoom = f.editor().zoomRequest();
    QTest::keyClicks(f.lineEdit, "abc");
    QTest::keyClick(f.lineEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.lineEdit->text(), QString()) << "Ctrl+Z undoes the typing in the line edit";
    QTest::keyClick(f.lineEdit, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(f.lineEdit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(f.editor().zoomRequest(), zoom);
    // Triggered while another window is active, an editor command does nothing.
    f.commands->action("Zoom In")->trigger();
    EXPECT_EQ(f.editor().zoomRequest(), zoom);
}

TEST(AppCommands, UndoClearsTheSelectionAndAMissingTabIsIgnored) {
    CommandsFixture f;
    f.activate(f.editorWindow);
    f.editor().setSelectedAnnotationID(Uuid::random());
    QTest::keyClick(&f.editorWindow, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.editor().selectedAnnotationID(), std::nullopt);
    const auto selected = f.editor().selectedID();
    // No tab stands at position nine here, so the selected tab has to stay as it was.
    QTest::keyClick(&f.editorWindow, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(f.editor().selectedID(), selected);
}

TEST(AppCommands, ApplicationCommandsAnswerInEveryWindow) {
    CommandsFixture f;
    f.activate(f.otherWindow);
    QTest::keyClick(&f.otherWindow, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(f.shows, 1);
    QTest::keyClick(&f.otherWindow, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.quits, 1);
    EXPECT_FALSE(f.commands->action("Check for Updates…")->isEnabled());
    // Close acts on the active window, which here is not the editor's.
    QTest::keyClick(&f.otherWindow, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(f.otherWindow.isVisible());
}

} // namespace
