#pragma once
// The application's commands. There is no global menu bar here, so they are
// actions with key combinations, taken from the one shortcut table
// (Editor/EditorShortcuts.h).
//
// Application-wide (Open Editor, Open Image…, Convert Images…, Settings…,
// Quit Tavrelo, and Close Window, which every window answers): active in
// every Tavrelo window, which gets them when it is first shown.
// Editor-only (save, recognition, redaction, undo and redo, zoom, Show Tab n,
// Copy and Delete): actions of the editor window alone, so in another window
// their keys reach that window (Ctrl+Z undoes the typing of its line edit);
// each still checks that the editor window is the active one.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace tavrelo::app {

class AnnotationCanvasView;
class AppEnvironment;

/// What the commands need of the editor window (the window controller gives it).
struct EditorWindowAccess {
    /// Shows the window with no capture selected.
    std::function<void()> show;
    /// The window; null before it was first shown.
    std::function<QWidget*()> window;
    /// The canvas of the shown image; null when none is shown.
    std::function<AnnotationCanvasView*()> canvas;
};

class AppCommands : public QObject {
    Q_OBJECT
public:
    AppCommands(AppEnvironment& environment, EditorWindowAccess editorWindow, std::function<void()> quit,
                QObject* parent = nullptr);
    ~AppCommands() override;

    const std::vector<QAction*>& applicationActions() const { return applicationActions_; }
    const std::vector<QAction*>& editorActions() const { return editorActions_; }
    /// The action titled `title` (tests, and the editor window's wiring).
    QAction* action(const QString& title) const;

    /// Gives a window the application-wide actions (done for every top-level
    /// window when it is first shown).
    void attach(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& title, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                        std::function<void()> run, std::vector<QAction*>& into);
    /// Runs `run` only while the editor window is the active window.
    std::function<void()> inEditor(std::function<void()> run) const;
    bool editorIsActive() const;

    AppEnvironment& environment_;
    EditorWindowAccess editorWindow_;
    std::vector<QAction*> applicationActions_;
    std::vector<QAction*> editorActions_;
};

} // namespace tavrelo::app
