#include "App/Tray/MenuBarContent.h"

#include "Platform/Updates/UpdateController.h"
#include "Editor/EditorShortcuts.h"
#include "UI/Wording.h"

#include <QMenu>

namespace tavrelo::app {

MenuBarContent::MenuBarContent(UpdateController& updates, Actions actions, QObject* parent)
    : QObject(parent), updates_(updates), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
    connect(&updates_, &UpdateController::stateChanged, this, &MenuBarContent::rebuild);
    // Before showing only when the state differs from the one the menu shows:
    // a menu exported over D-Bus keeps its item ids while it is unchanged.
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] {
        if (!builtFor_ || !(*builtFor_ == updates_.state())) rebuild();
    });
    rebuild();
}

MenuBarContent::~MenuBarContent() = default;

void MenuBarContent::rebuild() {
    menu_->clear();
    const auto add = [this](const QString& title, std::function<void()> action, const QKeySequence& keys = {}) {
        QAction* item = menu_->addAction(title);
        if (!keys.isEmpty()) {
            // Shown beside the item; the application-wide actions carry the
            // keys themselves, so the item's own stays inside the menu.
            item->setShortcut(keys);
            item->setShortcutContext(Qt::WidgetShortcut);
        }
        connect(item, &QAction::triggered, this, [action = std::move(action)] {
            if (action) action();
        });
    };
    const UpdateState state = updates_.state();
    builtFor_ = state;
    if (state.kind() == UpdateState::Kind::readyToInstall) {
        add(Wording::text("Install Tavrelo %@ and Relaunch", {state.version()}), [this] {
            if (const auto& install = updates_.installNow()) install();
        });
        menu_->addSeparator();
    }
    add(Wording::text("Open Editor"), actions_.openEditor);
    add(Wording::text("Convert Images…"), actions_.openConverter);
    add(Wording::text("Settings…"), actions_.openSettings, EditorShortcuts::keys(EditorShortcuts::Command::settings));
    if (state.kind() != UpdateState::Kind::unavailable) {
        add(Wording::text("Check for Updates…"), [this] {
            // The state may have changed since the menu was built.
            if (updates_.state().kind() != UpdateState::Kind::unavailable) updates_.checkForUpdates();
        });
    }
    menu_->addSeparator();
    add(Wording::text("Quit Tavrelo"), actions_.quit, EditorShortcuts::keys(EditorShortcuts::Command::quit));
}

} // namespace tavrelo::app
