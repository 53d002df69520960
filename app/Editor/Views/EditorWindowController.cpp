/*
 * Makes the editor's top-level window on demand, remembers its frame and refreshes its tabs.
 * Requests enter through show(), which starts the tab refresh and then raises the window. The
 * model's hide callback closes the window the way a user would, so closeEvent saves the frame,
 * tells the model and drops the canvas caches in both cases. Moves and resizes restart a single
 * timer, which saves the frame when it runs out.
 */
#include "Editor/Views/EditorWindowController.h"

#include "Editor/EditorModel.h"
#include "Editor/Views/EditorView.h"
#include "Preferences/DefaultsDomain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

/// Reloads the tabs (bringing closed ones back) when asked, then selects.
QCoro::Task<void> refreshTabs(QPointer<EditorModel> model, bool reload, std::optional<Uuid> tab) {
    // A QCoro task runs at once up to its first suspension, so the closed tabs are cleared while
    // show() is still running. The model may be destroyed during the await, hence the second test
    // before selecting.
    if (reload && model) {
        model->clearClosedTabs();
        co_await model->reloadTabs();
    }
    if (tab && model) model->select(*tab);
}

} // namespace

EditorWindow::EditorWindow(EditorModel& model, DefaultsDomain& defaults, Appearance& appearance,
                           UpdateController& updates, EditorViewServices services, std::function<void()> openSettings,
                           QWidget* parent)
    : QWidget(parent, Qt::Window), model_(model), defaults_(defaults) {
    setWindowTitle(tr("Tavrelo Editor"));
    setMinimumSize(minimumContentSize);
    // The root view paints the bar colour under everything.
    view_ = new EditorView(model_, updates, appearance, Appearance::current(defaults_), std::move(services),
                           std::move(openSettings), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    restoreFrame();
}

void EditorWindow::restoreFrame() {
    restoring_ = true;
    bool restored = false;
    if (const auto value = defaults_.value(frameKey)) {
        if (const std::string* bytes = value->asData())
            restored = restoreGeometry(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    }
    // Reached with no stored value, a value that is not data, or bytes restoreGeometry refuses. On
    // an available area of 1920 by 1040 at the origin, the default frame lands at (410, 140).
    if (!restored) {
        resize(defaultSize);
        if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            QRect frame(QPoint(), defaultSize);
            frame.moveCenter(area.center());
            setGeometry(frame);
        }
    }
    restoring_ = false;
}

void EditorWindow::saveFrame() {
    // QBasicTimer repeats until stopped. Stopping it here makes each save happen once and drops a
    // pending one on close.
    frameSave_.stop();
    const QByteArray geometry = saveGeometry();
    (void)defaults_.setValue(frameKey,
                             DefaultsValue::fromData(std::string(geometry.constData(), std::size_t(geometry.size()))));
}

void EditorWindow::scheduleFrameSave() {
    // Frames set by restoreFrame are not saved back. Each further move restarts the delay, so a
    // long drag is saved once, after it ends.
    if (restoring_ || !isVisible()) return;
    frameSave_.start(static_cast<int>(frameSaveDelay.count()), this);
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    event->accept();
    model_.windowDidClose();
    view_->releaseCaches();
}

void EditorWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    scheduleFrameSave();
}

void EditorWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleFrameSave();
}

void EditorWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() == frameSave_.timerId()) {
        saveFrame();
        return;
    }
    QWidget::timerEvent(event);
}

EditorWindowController::EditorWindowController(EditorModel& model, DefaultsDomain& standardDefaults,
                                               Appearance& appearance, UpdateController& updates,
                                               EditorViewServices services, std::function<void()> openSettings,
                                               QObject* parent)
    : QObject(parent),
      model_(model),
      defaults_(standardDefaults),
      appearance_(appearance),
      updates_(updates),
      services_(std::move(services)),
      openSettings_(std::move(openSettings)) {
    // The model keeps this callback, so it checks that both the controller and the window still
    // exist.
    model_.setHideWindow([self = QPointer<EditorWindowController>(this)] {
        if (self && self->window_) self->window_->close();
    });
}

// The window has no parent, so it is deleted here; a window already gone leaves null, which delete
// accepts.
EditorWindowController::~EditorWindowController() { delete window_.data(); }

EditorWindow& EditorWindowController::makeWindow() {
    // Passes copies, so another window can be made if this one is destroyed.
    window_ = new EditorWindow(model_, defaults_, appearance_, updates_, services_, openSettings_);
    return *window_;
}

void EditorWindowController::show(std::optional<Uuid> tab) {
    EditorWindow& window = window_ ? *window_ : makeWindow();
    // Read before show() makes it true. A minimised window counts as visible, so its tabs are not
    // reloaded.
    const bool wasVisible = window.isVisible();
    (void)refreshTabs(QPointer<EditorModel>(&model_), !wasVisible, std::move(tab));
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace tavrelo::app
