/*
 * Builds the application around one environment and wires its entry points to it. The tray menu
 * and the commands get small lambdas that call into the environment, and the quit of both leads
 * through quit() to its termination object, whose steps also run when the session commits its data
 * or the event loop is about to end. The constructor makes the tray icon, while the menu-bar extra
 * waits for didFinishLaunching(), which then starts the environment's own launch work.
 */
#include "App/TavreloApplication.h"

#include "App/AppCommands.h"
#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Views/EditorView.h"
#include "Editor/Views/EditorWindowController.h"
#include "Logging/Log.h"
#include "App/Tray/MenuBarContent.h"
#include "App/Tray/TrayIcon.h"

#include <QApplication>
#include <QMenu>

namespace tavrelo::app {

AppEnvironment::Options TavreloApplication::standardOptions(AppStorageLocations storage) {
    return AppEnvironment::Options{
        .storage = std::move(storage),
        .core = CoreServices(),
        .defaults = nullptr,
        .screenshotDefaults = nullptr,
        .loginItems = nullptr,
        .notificationCenter = nullptr,
        .systemEvents = nullptr,
        .temporaryFiles = PrivateTemporaryFiles(),
    };
}

TavreloApplication::TavreloApplication(AppEnvironment::Options options, QObject* parent)
    : QObject(parent), environment_(std::make_unique<AppEnvironment>(std::move(options))) {
    // The lambdas below capture the environment itself through this reference, so they stay valid
    // after the constructor returns, for as long as environment_ keeps it.
    auto& env = *environment_;
    menuContent_ = std::make_unique<MenuBarContent>(env.updates(), MenuBarContent::Actions{
                                                                       .openEditor = [&env] { env.showEditor(); },
                                                                       .openConverter = [&env] { env.openConverter(); },
                                                                       .openSettings = [&env] { env.openSettings(); },
                                                                       .quit = [this] { quit(); },
                                                                   });
    // Built after the content, whose menu it takes.
    tray_ = std::make_unique<SystemTrayIcon>(menuContent_->menu());
    commands_ = std::make_unique<AppCommands>(env,
                                              EditorWindowAccess{
                                                  .show = [&env] { env.showEditor(); },
                                                  .window = [&env]() -> QWidget* { return env.editorWindow().window(); },
                                                  .canvas = [&env]() -> AnnotationCanvasView* {
                                                      // Looked up at each call rather than kept: the
                                                      // window may not exist, and its view may be in
                                                      // another state than canvas. Null then tells the
                                                      // commands that there is no canvas to act on.
                                                      EditorWindow* window = env.editorWindow().window();
                                                      if (!window) return nullptr;
                                                      const EditorView& view = window->view();
                                                      if (view.contentState() != EditorContentState::canvas)
                                                          return nullptr;
                                                      return &view.canvas()->view();
                                                  },
                                              },
                                              [this] { quit(); });
    // The session ends (logout): the termination steps now, while the session
    // manager waits; the quit may never come.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [&env] { env.termination().runSteps(); },
            Qt::DirectConnection);
    // The last resort: the loop ends for a reason of its own.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&env] { env.termination().runSteps(); });
}

// Defaulted here, where the headers above make the types behind the unique_ptr members complete,
// as deleting them requires.
TavreloApplication::~TavreloApplication() = default;

void TavreloApplication::didFinishLaunching() {
    // Made before the environment's launch work begins, over the tray that the constructor has
    // already built.
    menuBarExtra_ = std::make_unique<MenuBarExtra>(environment_->preferences(), *tray_);
    environment_->didFinishLaunching();
}

void TavreloApplication::quit() { environment_->termination().quit(); }

} // namespace tavrelo::app
