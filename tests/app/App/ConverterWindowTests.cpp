// The converter window in the application: opened by Ctrl+Alt+C and the tray
// item, made once over the environment's model, and a quit during a run.
#include "App/Startup.h"
#include "App/TavreloApplication.h"
#include "Converter/ConverterModel.h"
#include "Converter/Views/ConverterTableModel.h"
#include "Converter/Views/ConverterView.h"
#include "Editor/EditorModel.h"
#include "Editor/Views/EditorWindowController.h"
#include "EnvironmentFixture.h"
#include "App/Tray/MenuBarContent.h"
#include "support/AsyncTest.h"
#include "support/FakeFileManager.h"
#include "support/FakeImageEngine.h"
#include "support/LogCapture.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QThreadPool>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Builds the application over temporary folders with a fake image engine, then drives it by key
// presses, the tray menu and direct model calls. A test first checks that the application was
// made, opens windows or fetches the converter model through the environment, and waits on
// conditions, because file listing, conversion and window activation finish later in the event
// loop. The fixture keeps a share of the engine, so a test can hold a conversion, let it go and
// ask what it saw. Teardown finishes the capture shutdown before the members are destroyed.
struct ConverterApplication {
    test::EnvironmentFixture f;
    // Declared after `f` because its path comes from `f.dir`. Members are set up before the
    // constructor body runs, so the variable is in place when prepareStorage() is called.
    test::ScopedEnvironment data{"XDG_DATA_HOME", f.dir.path() + "/data"};
    std::shared_ptr<test::FakeImageEngine> engine;
    std::unique_ptr<TavreloApplication> tavrelo;

    explicit ConverterApplication(bool gated = false)
        : engine(std::make_shared<test::FakeImageEngine>(
              std::set<ImageFormat>{ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp}, gated)) {
        const auto storage = prepareStorage();
        // Leaves `tavrelo` null. The tests therefore assert `a.tavrelo` before anything else, as
        // env() dereferences it without a check.
        if (!storage) return;
        auto options = f.options(*storage);
        options.converterEngine = engine;
        tavrelo = std::make_unique<TavreloApplication>(std::move(options));
    }
    ~ConverterApplication() {
        // shutdown() is a coroutine and needs the event loop to finish, so it is run to its end
        // while the application still exists. The fixture's own destructor has nothing to shut
        // down here: only its options() is used, so its `environment` stays null.
        if (tavrelo) test::runUntilDone(tavrelo->environment().capture().shutdown());
    }
    AppEnvironment& env() { return tavrelo->environment(); }
    // Null until the converter window has been made. The cast is unchecked, so the window kept
    // under this key must be a ConverterView.
    ConverterView* window() { return static_cast<ConverterView*>(env().windows().window(AppWindow::converter)); }
    QAction* trayItem() {
        // The item is found by its exact text, ellipsis character included; a renamed item gives
        // null.
        for (QAction* a : tavrelo->menuBarContent().menu()->actions())
            if (a->text() == "Convert Images…") return a;
        return nullptr;
    }
    /// An image file in the temporary folder.
    std::string image(const std::string& name) {
        const std::string path = f.dir.path() + "/" + name;
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method returns a string. The file format follows from the suffix in `name`.
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        return path;
    }
    void activate(QWidget* window) {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Activation arrives through the event loop, and key shortcuts depend on the active
        // window. A failure here returns from this method only; the calling test goes on.
        ASSERT_TRUE(test::runUntil([&] { return QApplication::activeWindow() == window; }));
    }
};

TEST(ConverterWindowCommand, KeysAndTrayItemShowOneWindowMadeAtTheFirstOpen) {
    // Created before the application, so messages logged while it starts are checked at the end as
    // well.
    test::LogCapture log;
    ConverterApplication a;
    ASSERT_TRUE(a.tavrelo);
    // Asked before anything calls env().converter(), since that call makes the converter itself.
    EXPECT_FALSE(a.env().hasConverter());
    ASSERT_NE(a.trayItem(), nullptr);

    // Ctrl+Alt+C in the editor window.
    a.env().showEditor();
    QWidget* editor = a.env().editorWindow().window();
    ASSERT_NE(editor, nullptr);
    a.activate(editor);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(test::runUntil([&] { return a.window() && a.window()->isVisible(); }));
    EXPECT_TRUE(a.env().hasConverter());
    ConverterView* first = a.window();
    EXPECT_EQ(first->windowTitle(), "Convert Images");
    // Compares addresses: the window must show the environment's own model, not a second one with
    // the same contents.
    EXPECT_EQ(&first->model(), &a.env().converter());

    // Hidden with Ctrl+W, shown again by the tray item: the same window.
    a.activate(first);
    QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(first->isVisible());
    a.trayItem()->trigger();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(a.window(), first);
    a.env().openConverter();
    EXPECT_EQ(a.window(), first) << "two opens, one window";
    EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);

    for (const auto& line : log.lines())
        EXPECT_EQ(line.message.find("is not available yet"), std::string::npos) << line.message;
}

TEST(ConverterWindowCommand, ReopeningKeepsRowsAndSettingsButNotTheSelection) {
    ConverterApplication a;
    ASSERT_TRUE(a.tavrelo);
    a.env().openConverter();
    ConverterView* view = a.window();
    ASSERT_NE(view, nullptr);
    ConverterModel& model = a.env().converter();
    model.add({a.image("one.png"), a.image("two.png")});
    // Both conditions are needed: the row count shows that the files arrived, and the flag that
    // the listing has ended and will not change the rows any more.
    ASSERT_TRUE(test::runUntil([&] { return model.rows().size() == 2 && !model.isEnumerating(); }));
    // A copy is changed in one field and handed back, so the other settings keep their values.
    ConverterSettings s = model.settings();
    s.format = ImageFormat::jpeg;
    model.setSettings(s);
    view->table()->selectAll();
    // Makes the later check meaningful: an empty selection after reopening proves something only
    // if two rows were selected before.
    ASSERT_EQ(view->selection().size(), 2u);

    a.activate(view);
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    ASSERT_FALSE(view->isVisible());
    a.env().openConverter();
    EXPECT_EQ(a.window(), view);
    EXPECT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.settings().format, ImageFormat::jpeg);
    // The view's own selection and the table's selection model are checked separately, as one
    // could be cleared without the other.
    EXPECT_TRUE(view->selection().empty());
    EXPECT_TRUE(view->table()->selectionModel()->selectedRows().isEmpty());
}

/// The file dialogs that exist (made by a save, open or closed).
std::vector<QFileDialog*> fileDialogs() {
    // Searches allWidgets() because these dialogs have a parent window. The pointers are not owned
    // and may dangle once a dialog is deleted.
    std::vector<QFileDialog*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w)) out.push_back(dialog);
    return out;
}

/// Lets finished pool work resume its coroutines on the main thread.
void settle() {
    // Waiting for the pool comes first, so the results of finished work are already posted when
    // the loop starts. Several rounds are run because a resumed coroutine can post further events.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

TEST(ConverterWindowCommand, CtrlSInTheConverterDoesNothingWhileInTheEditorItAsksWhereToSave) {
    ConverterApplication a;
    ASSERT_TRUE(a.tavrelo);
    // An image in the editor: there Ctrl+S renders it and asks where to save it.
    a.env().showEditor();
    QWidget* editor = a.env().editorWindow().window();
    ASSERT_NE(editor, nullptr);
    EditorModel& editorModel = a.env().editor();
    editorModel.openImages({a.image("shot.png")});
    ASSERT_TRUE(test::runUntil(
        [&] { return editorModel.currentSession() != nullptr && !editorModel.currentImage().isNull(); }));

    a.env().openConverter();
    ConverterView* view = a.window();
    ASSERT_NE(view, nullptr);
    ConverterModel& converter = a.env().converter();
    converter.add({a.image("one.png")});
    ASSERT_TRUE(test::runUntil([&] { return converter.rows().size() == 1 && !converter.isEnumerating(); }));
    // Taken before the key press, to show later that neither save attempt changed the tabs or the
    // selection.
    const auto tabs = editorModel.tabs();
    const auto selected = editorModel.selectedID();
    const ConverterSettings settings = converter.settings();
    a.activate(view);
    view->table()->setFocus();
    QTest::keyClick(view->table(), Qt::Key_S, Qt::ControlModifier);
    // A save started by mistake would first have to render, so its dialog could appear later than
    // this. That case is caught by the dialog count further down.
    EXPECT_EQ(QApplication::activeWindow(), view) << "no editor window came forward";
    EXPECT_FALSE(converter.isRunning()) << "the converter starts nothing either";
    EXPECT_EQ(converter.rows().size(), 1u);
    EXPECT_EQ(converter.settings(), settings);

    // The same keys in the editor: its save dialog is the only one that opens.
    a.activate(editor);
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(test::runUntil([&] { return !fileDialogs().empty(); }));
    // The wait above ends at the first dialog. Settling gives a second one, left over from the key
    // press in the converter, time to show up before the count.
    settle();
    const auto dialogs = fileDialogs();
    EXPECT_EQ(dialogs.size(), 1u) << "Ctrl+S in the converter asked for a save as well";
    for (QFileDialog* dialog : dialogs) {
        EXPECT_EQ(dialog->parentWidget(), editor);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->reject();
    }
    // Lets the rejected save run to its end, so the checks below see the state after cancelling:
    // no tab lost and no error reported.
    settle();
    EXPECT_EQ(editorModel.tabs().size(), tabs.size());
    EXPECT_EQ(editorModel.selectedID(), selected);
    EXPECT_EQ(editorModel.errorMessage(), std::nullopt);
}

TEST(ConverterQuitDuringRun, QuitCancelsTheRunAndFinishesAfterItEnded) {
    // The gated engine holds each conversion until open() is called for its file, so the run
    // cannot end before quit() is called.
    ConverterApplication a(true);
    ASSERT_TRUE(a.tavrelo);
    a.env().openConverter();
    ConverterModel& model = a.env().converter();
    const std::string file = a.image("held.png");
    model.add({file});
    ASSERT_TRUE(test::runUntil([&] { return model.rows().size() == 1 && !model.isEnumerating(); }));
    model.start();
    ASSERT_TRUE(model.isRunning());
    // Waits until the engine is inside the conversion, so that the quit meets work in progress and
    // not a run that has yet to reach its file.
    ASSERT_TRUE(test::runUntil([&] { return a.engine->entered(file); }));

    Termination& termination = a.env().termination();
    // An empty function takes the place of ending the event loop, which the test still needs for
    // its waits.
    termination.setQuitLoop([] {});
    bool finished = false;
    // Starts as true, so the later check passes only if the handler ran and found the run ended.
    // The value is read inside the handler because the order matters: the run must be over when
    // `finished` is emitted, not some time afterwards.
    bool runningAtFinish = true;
    QObject::connect(&termination, &Termination::finished, [&] {
        finished = true;
        runningAtFinish = model.isRunning();
    });
    termination.quit();
    // The held conversion goes on once the stop was requested; it sees the stop.
    a.engine->open(file);
    ASSERT_TRUE(test::runUntil([&] { return finished; }));
    EXPECT_TRUE(a.engine->sawStop(file));
    EXPECT_FALSE(runningAtFinish);
    ASSERT_TRUE(model.summary().has_value());
    EXPECT_TRUE(model.summary()->wasCancelled);
}

TEST(ConverterRevealOnSessionBus, TheEnvironmentHandsEveryWrittenFileToTheFileManager) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "no private session bus";
    // Lives outside the inner block, so the service is still there until the application has been
    // torn down.
    test::FakeFileManager service;
    ASSERT_TRUE(service.start());
    {
        ConverterApplication a;
        ASSERT_TRUE(a.tavrelo);
        ConverterModel& model = a.env().converter();
        model.add({a.image("a.png"), a.image("b.png"), a.image("c.png")});
        ASSERT_TRUE(test::runUntil([&] { return model.rows().size() == 3 && !model.isEnumerating(); }));
        model.start();
        ASSERT_TRUE(test::runUntil([&] { return !model.isRunning(); }));
        // Also guards the loop below, which reads `result->output` of each row and needs a result
        // in all three.
        ASSERT_EQ(model.summary()->succeeded, 3);
        model.revealOutputs();
        ASSERT_TRUE(test::runUntil([&] { return !service.requests.empty(); }));
        // One request carrying three files, not three requests with one each.
        ASSERT_EQ(service.requests.size(), 1u);
        QStringList expected;
        for (const auto& row : model.rows())
            expected
                << QUrl::fromLocalFile(QString::fromStdString(row.status.result->output)).toString(QUrl::FullyEncoded);
        EXPECT_EQ(service.requests[0], expected) << "every written file, in order";
    }
}

} // namespace
