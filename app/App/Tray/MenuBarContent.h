#pragma once
// The tray icon's menu: install a ready update, open the editor, convert
// images, settings, check for updates, quit. Rebuilt whenever the update
// state changes and before it is shown, so the install item carries the
// version of the update that is ready now. No item has an icon, a tooltip or
// a disabled state.

#include "Platform/Updates/UpdateController.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tavrelo::app {

class MenuBarContent : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openEditor;
        std::function<void()> openConverter;
        std::function<void()> openSettings;
        /// Runs the termination steps and quits.
        std::function<void()> quit;
    };

    MenuBarContent(UpdateController& updates, Actions actions, QObject* parent = nullptr);
    ~MenuBarContent() override;

    QMenu* menu() const { return menu_.get(); }
    void rebuild();

private:
    UpdateController& updates_;
    Actions actions_;
    std::unique_ptr<QMenu> menu_;
    std::optional<UpdateState> builtFor_;
};

} // namespace tavrelo::app
