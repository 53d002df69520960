/*
 * Builds the command actions and hands them to windows as these appear. The constructor fills two
 * lists through makeAction() and then installs an application-wide event filter; on a window's
 * first show the filter calls attach(), which adds the application list and, for the editor
 * window, the editor list too. A triggered editor action passes through inEditor(), which checks
 * the active window before it touches the editor model. The actions belong to this object, and the
 * lists and windows only refer to them.
 */
#include "App/AppCommands.h"

#include "App/AppEnvironment.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/EditorShortcuts.h"
#include "UI/Wording.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace tavrelo::app {

using EditorShortcuts::Command;

AppCommands::AppCommands(AppEnvironment& environment, EditorWindowAccess editorWindow,
                         std::function<void()> quit, QObject* parent)
    : QObject(parent), environment_(environment), editorWindow_(std::move(editorWindow)) {
    using EditorShortcuts::keys;
    // Lambdas that capture this reference by reference are bound to the model itself, not to the
    // local name, so they stay valid after the constructor returns. The model has to outlive these
    // actions.
    auto& editor = environment_.editor();
    const auto app = Qt::ApplicationShortcut;
    auto& a = applicationActions_;
    makeAction(Wording::text("Open Editor"), {keys(Command::openEditor)}, app, [this] { editorWindow_.show(); }, a);
    makeAction(Wording::text("Open Image…"), {keys(Command::openImage)}, app,
               [this, &editor] {
                   editorWindow_.show();
                   editor.chooseImagesToOpen(editorWindow_.window());
               },
               a);
    makeAction(Wording::text("Convert Images…"), {keys(Command::convertImages)}, app,
               [this] { environment_.openConverter(); }, a);
    makeAction(Wording::text("Settings…"), {keys(Command::settings)}, app, [this] { environment_.openSettings(); }, a);
    makeAction(Wording::text("Quit Tavrelo"), {keys(Command::quit)}, app, std::move(quit), a);
    makeAction(Wording::text("Close Window"), {keys(Command::closeWindow)}, app,
               [] {
                   if (QWidget* window = QApplication::activeWindow()) window->close();
               },
               a);
    // Updates are never available here; the action follows the state all the same.
    QAction* check = makeAction(Wording::text("Check for Updates…"), {}, app,
                                [this] { environment_.updates().checkForUpdates(); }, a);
    // Called once by hand for the state at start, since the signal reports only changes. With the
    // action as the receiver, the connection ends when the action is destroyed.
    const auto followUpdates = [this, check] {
        check->setEnabled(environment_.updates().state().kind() != UpdateState::Kind::unavailable);
    };
    followUpdates();
    connect(&environment_.updates(), &UpdateController::stateChanged, check, followUpdates);

    const auto win = Qt::WindowShortcut;
    auto& e = editorActions_;
    makeAction(Wording::text("Save Edited Image…"), {keys(Command::save)}, win,
               inEditor([this, &editor] { editor.saveResult(editorWindow_.window()); }), e);
    makeAction(Wording::text("Copy Text from Image"), {keys(Command::copyText)}, win,
               inEditor([&editor] { editor.recognizeText(std::nullopt); }), e);
    makeAction(Wording::text("Redact Sensitive Data"), {keys(Command::redact)}, win,
               inEditor([&editor] { editor.redactSensitiveData(); }), e);
    makeAction(Wording::text("Undo"), {keys(Command::undo)}, win, inEditor([&editor] {
                   // The selection is cleared after the step, because the restored state may not
                   // contain the annotation that was selected.
                   editor.undo();
                   editor.setSelectedAnnotationID(std::nullopt);
               }),
               e);
    makeAction(Wording::text("Redo"), {keys(Command::redo)}, win, inEditor([&editor] {
                   editor.redo();
                   editor.setSelectedAnnotationID(std::nullopt);
               }),
               e);
    makeAction(Wording::text("Zoom In"), {keys(Command::zoomIn), EditorShortcuts::zoomInAlternative()}, win,
               inEditor([&editor] { editor.requestZoom(EditorModel::ZoomKind::zoomIn); }), e);
    makeAction(Wording::text("Zoom Out"), {keys(Command::zoomOut)}, win,
               inEditor([&editor] { editor.requestZoom(EditorModel::ZoomKind::zoomOut); }), e);
    makeAction(Wording::text("Actual Size"), {keys(Command::actualSize)}, win,
               inEditor([&editor] { editor.requestZoom(EditorModel::ZoomKind::actualSize); }), e);
    makeAction(Wording::text("Zoom to Fit"), {}, win,
               inEditor([&editor] { editor.requestZoom(EditorModel::ZoomKind::fit); }), e);
    // Titles and keys count from 1 but tabs from 0, so Show Tab 1 selects index 0. The number is
    // captured by value because the loop variable is gone when the action is triggered.
    for (int n = 1; n <= EditorShortcuts::showTabCount; ++n)
        makeAction(Wording::text("Show Tab %lld", {n}), {EditorShortcuts::showTab(n)}, win,
                   inEditor([&editor, n] { editor.selectTab(n - 1); }), e);
    // The accessor is copied, not its result: each trigger asks again and so reaches the canvas
    // shown at that moment. A missing accessor and a null canvas both make the command do nothing.
    const auto canvas = editorWindow_.canvas;
    makeAction(Wording::text("Copy"), {keys(Command::copy)}, win, inEditor([canvas] {
                   if (AnnotationCanvasView* c = canvas ? canvas() : nullptr) c->copy();
               }),
               e);
    makeAction(Wording::text("Delete"), {keys(Command::deleteSelection), EditorShortcuts::deleteAlternative()}, win,
               inEditor([canvas] {
                   if (AnnotationCanvasView* c = canvas ? canvas() : nullptr) c->deleteSelection();
               }),
               e);

    // Installed last, because eventFilter() reads the front of the application list, which must
    // not be empty by then.
    qApp->installEventFilter(this);
}

AppCommands::~AppCommands() {
    // The application object may already be gone when this one is destroyed; qApp is null then.
    if (qApp) qApp->removeEventFilter(this);
}

QAction* AppCommands::makeAction(const QString& title, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                                 std::function<void()> run, std::vector<QAction*>& into) {
    auto* action = new QAction(title, this);
    QList<QKeySequence> shortcuts;
    // Empty key sequences are dropped, so a command without keys still gets an action that can be
    // found by title and triggered.
    for (const auto& k : keys)
        if (!k.isEmpty()) shortcuts.append(k);
    action->setShortcuts(shortcuts);
    action->setShortcutContext(context);
    connect(action, &QAction::triggered, this, [run = std::move(run)] {
        if (run) run();
    });
    into.push_back(action);
    return action;
}

QAction* AppCommands::action(const QString& title) const {
    for (const auto* list : {&applicationActions_, &editorActions_})
        for (QAction* action : *list)
            if (action->text() == title) return action;
    return nullptr;
}

std::function<void()> AppCommands::inEditor(std::function<void()> run) const {
    // The check runs at each trigger, not when the command is made, so one action follows the
    // window as it gains and loses activity.
    return [this, run = std::move(run)] {
        if (editorIsActive()) run();
    };
}

bool AppCommands::editorIsActive() const {
    const QWidget* window = editorWindow_.window ? editorWindow_.window() : nullptr;
    // A dialog opened over the editor becomes the active window itself, so editor commands rest
    // until it closes.
    return window && window->isVisible() && QApplication::activeWindow() == window;
}

void AppCommands::attach(QWidget* window) {
    for (QAction* action : applicationActions_) window->addAction(action);
    // The accessor must already return the editor window when that window is first shown.
    // Otherwise it gets the application actions alone, and later shows skip it because those are
    // present.
    if (editorWindow_.window && window == editorWindow_.window())
        for (QAction* action : editorActions_) window->addAction(action);
}

bool AppCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const Qt::WindowType type = widget->windowType();
        // The first application action stands for the whole list, since attach() adds them
        // together. A window that is hidden and shown again therefore gets nothing twice.
        if (widget->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Tool &&
            !widget->actions().contains(applicationActions_.front()))
            attach(widget);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrelo::app
