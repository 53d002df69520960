#pragma once
// The editor's window and its controller. The controller makes the window on
// first use and keeps it (closing only hides it), shows it on request,
// optionally selecting a tab, and reloads the tabs whenever the window comes
// back from being closed. The window tells the model when it closes, and its
// frame survives restarts under one key of the standard defaults domain.
//
// On Wayland the compositor decides where windows go: the saved position is
// ignored there, the size is kept. A window manager that prevents focus
// stealing may only mark the window as wanting attention.
//
// Main thread only.

#include "Editor/UuidMetaType.h"
#include "Editor/Views/EditorViewServices.h"
#include "UI/Appearance.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace tavrelo {
class DefaultsDomain;
}

namespace tavrelo::app {

class EditorModel;
class EditorView;
class UpdateController;

class EditorWindow : public QWidget {
    Q_OBJECT
public:
    /// The key of the saved frame in the standard defaults domain.
    static constexpr const char* frameKey = "TavreloEditorWindow";
    /// The frame is saved this long after the last move or resize.
    static constexpr std::chrono::milliseconds frameSaveDelay{500};
    static constexpr QSize defaultSize{1100, 760};
    static constexpr QSize minimumContentSize{980, 560};

    EditorWindow(EditorModel& model, DefaultsDomain& defaults, Appearance& appearance, UpdateController& updates,
                 EditorViewServices services, std::function<void()> openSettings, QWidget* parent = nullptr);

    EditorView& view() const { return *view_; }
    /// Restores the saved frame, or centres the default size on the screen.
    void restoreFrame();
    void saveFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void scheduleFrameSave();

    EditorModel& model_;
    DefaultsDomain& defaults_;
    EditorView* view_;
    QBasicTimer frameSave_;
    bool restoring_ = false;
};

class EditorWindowController : public QObject {
    Q_OBJECT
public:
    /// `standardDefaults` keeps the window's frame and gives the stored
    /// appearance; `services` go to the window's view; `openSettings` opens
    /// the settings window.
    EditorWindowController(EditorModel& model, DefaultsDomain& standardDefaults, Appearance& appearance,
                           UpdateController& updates, EditorViewServices services,
                           std::function<void()> openSettings, QObject* parent = nullptr);
    ~EditorWindowController() override;

    /// Shows the window (made on first use), raised and activated; selects
    /// `tab` when given, after the tabs were reloaded if the window was closed.
    void show(std::optional<Uuid> tab = std::nullopt);
    /// None until the first show().
    EditorWindow* window() const { return window_; }
    bool isVisible() const { return window_ && window_->isVisible(); }

private:
    EditorWindow& makeWindow();

    EditorModel& model_;
    DefaultsDomain& defaults_;
    Appearance& appearance_;
    UpdateController& updates_;
    EditorViewServices services_;
    std::function<void()> openSettings_;
    QPointer<EditorWindow> window_;
};

} // namespace tavrelo::app
