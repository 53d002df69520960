// The settings window and its pages over models in memory and fakes: the
// General page plain, with the task bar icon off and with a login item that
// waits for approval after a refused change; the Editor page plain and after a
// failed save; the About page and its licence sheets; the update card in each
// state of the updater and the update banner; and the whole window on the
// General and Editor tabs (with --screen, under xvfb-run).
#include "Target.h"

#include "UI/ActivationPolicy.h"
#include "Platform/SystemSettingsPanes.h"
#include "System/LoginItemModel.h"
#include "UI/Kit/PillButton.h"
#include "Settings/AboutSettingsView.h"
#include "Settings/EditorSettingsView.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/SettingsView.h"
#include "Editor/Views/UpdateBanner.h"
#include "Settings/UpdateSettingsCard.h"
#include "UI/Wording.h"

#include "app/Settings/SettingsFixtures.h"
#include "support/FakeLoginItemService.h"
#include "support/FakeUrlOpener.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

namespace {
namespace settings_targets {

using namespace tavrelo;
using namespace tavrelo::app;

/// The models behind one shot; they outlive the shot's widget (tavui makes one per run).
struct World {
    // Members are initialised top to bottom, so the order matters: service must stand before
    // loginItem, backend before updates and opener before panes, because the later one is built
    // from the earlier.
    test::MemoryPreferences prefs;
    std::shared_ptr<test::FakeLoginItemService> service = std::make_shared<test::FakeLoginItemService>();
    LoginItemModel loginItem{service};
    ActivationPolicy policy;
    std::shared_ptr<test::FakeUpdateBackend> backend = std::make_shared<test::FakeUpdateBackend>();
    std::unique_ptr<test::TestUpdates> updates;
    test::FakeUrlOpener opener;
    SystemSettingsPanes panes{opener, QStringLiteral("/home/user/.config/autostart")};

    // backend already exists when make() runs, being declared above updates. Targets that report
    // checks or downloads pass true.
    explicit World(bool updaterRuns = false) : updates(test::TestUpdates::make(backend, updaterRuns)) {}
};

// The argument counts on the first call alone: after world(), a later world(true) returns the same
// World with its updater still not running. The static lives until the program exits, so it
// outlasts the widget, which shot() holds in a local.
World& world(bool updaterRuns = false) {
    static std::unique_ptr<World> made;
    if (!made) made = std::make_unique<World>(updaterRuns);
    return *made;
}

/// A page as the window shows it: 600 wide, as high as it needs.
std::unique_ptr<QWidget> page(QWidget* page) {
    // With the width fixed on the widget, adjustSize() in shot() is left to find the height, and a
    // --size of another width cannot change the width. The raw pointer passes to the returned
    // unique_ptr.
    page->setFixedWidth(SettingsView::fixedWidth);
    return std::unique_ptr<QWidget>(page);
}

// Callers put the models into the wanted state first and call this last, so the page is built over
// that state.
std::unique_ptr<QWidget> general(World& w) {
    return page(new GeneralSettingsView(w.prefs.model, w.loginItem, w.policy, *w.updates, w.panes));
}

// Turns a plain builder into a Target. The context is dropped, so --fixture has no effect on these
// builders. shot() skips an empty prepare, and for an empty subject it grabs the built widget.
// describe stays empty, so --describe ends with exit code 2 after the PNG is written.
tavui::Target pageTarget(QString description, std::function<std::unique_ptr<QWidget>()> build,
                         std::function<void(QWidget&)> prepare = {}, std::function<QWidget*(QWidget&)> subject = {}) {
    return tavui::Target{
        .description = std::move(description),
        .build = [build = std::move(build)](const tavui::ShotContext&) { return build(); },
        .prepare = std::move(prepare),
        .subject = std::move(subject),
        .describe = {},
    };
}

// Constructing this object enters the target in the registry before main() runs. The lambda is
// merely stored: world() is first called when shot() builds the target, so tavui list creates no
// models.
const tavui::Register generalPlain("settings.general", pageTarget(QStringLiteral("login off, both icons on, no updater"),
                                                                   [] { return general(world()); }));

const tavui::Register generalDockHidden(
    "settings.general.dock-hidden",
    pageTarget(QStringLiteral("task bar icon off: the tray switch disabled and on, and its caption"), [] {
        World& w = world();
        w.prefs.model.update([](AppPreferences& p) { p.showInDock = false; });
        return general(w);
    }));

const tavui::Register generalApproval(
    "settings.general.login-approval",
    pageTarget(QStringLiteral("the login item waits for approval, after a refused change"), [] {
        World& w = world();
        w.service->current = LoginItemStatus::requiresApproval;
        // The status was changed in the fake, not through the model, so the model has to read it
        // again before the page is built.
        w.loginItem.refresh();
        // The failure is armed before the change it is meant for; with these two lines swapped,
        // setEnabled(false) would have no failure to meet.
        w.service->nextFailure = LoginItemError{"Permission denied: /home/user/.config/autostart"};
        w.loginItem.setEnabled(false);
        return general(w);
    }));

const tavui::Register editorPlain("settings.editor", pageTarget(QStringLiteral("the stored defaults"), [] {
                                      return page(new EditorSettingsView(world().prefs.model));
                                  }));

const tavui::Register editorSaveFailed(
    "settings.editor.save-failed", pageTarget(QStringLiteral("a choice that could not be saved"), [] {
        World& w = world();
        // ENOSPC is the system's error for a full disk. It has to be in place before update(),
        // which makes the change that cannot be written, and the page is built after both.
        w.prefs.domain->setWriteFailure(
            DefaultsWriteError{.errorNumber = ENOSPC, .detail = "writing /home/user/.config/tavrelo/defaults.json"});
        w.prefs.model.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::ten; });
        return page(new EditorSettingsView(w.prefs.model));
    }));

const tavui::Register about("settings.about", pageTarget(QStringLiteral("icon, version and the third-party software"),
                                                          [] { return page(new AboutSettingsView); }));

// Gives shot() the open sheet to grab. For another widget type, or with no sheet open, it returns
// the widget itself, so the result is not null and a click that opened nothing yields a picture of
// the page.
QWidget* openSheet(QWidget& widget) {
    auto* about = qobject_cast<AboutSettingsView*>(&widget);
    return about && about->sheet() ? static_cast<QWidget*>(about->sheet()) : &widget;
}

// The click sits in prepare, which shot() runs once the page is shown; the subject is asked for
// after that, when the sheet can exist. The static_cast relies on this target's builder returning
// an AboutSettingsView.
const tavui::Register webpLicense("settings.about.webp-license",
                                  pageTarget(
                                      QStringLiteral("libwebp's licence and patent grant in the sheet"),
                                      [] { return page(new AboutSettingsView); },
                                      [](QWidget& widget) { static_cast<AboutSettingsView&>(widget).webpButton()->click(); },
                                      openSheet));

const tavui::Register qtNotice("settings.about.notice",
                               pageTarget(
                                   QStringLiteral("Qt's notice in the sheet"), [] { return page(new AboutSettingsView); },
                                   [](QWidget& widget) {
                                       // front() needs a list with at least one entry. A null
                                       // first entry is skipped, and openSheet then falls back to
                                       // the page.
                                       if (PillButton* qt = static_cast<AboutSettingsView&>(widget).noticeButtons().front())
                                           qt->click();
                                   },
                                   openSheet));

/// The update card on the canvas, as the General page places it.
std::unique_ptr<QWidget> card(World& w) {
    auto* holder = new SettingsPage;
    holder->add(new UpdateSettingsCard(*w.updates));
    return page(holder);
}

const tavui::Register cardUnavailable("settings.update-card.unavailable",
                                      pageTarget(QStringLiteral("no updater: one line"), [] { return card(world()); }));

const tavui::Register cardIdle("settings.update-card.idle",
                               pageTarget(QStringLiteral("the updater runs, never checked"), [] {
                                   World& w = world(true);
                                   // The fields are filled in before cycleFinished() reports, so
                                   // whoever reacts to the report finds the new values. checked is
                                   // left alone, which keeps this the state without an earlier
                                   // check.
                                   w.backend->checks = true;
                                   w.backend->downloads = true;
                                   w.backend->reports.cycleFinished();
                                   return card(w);
                               }));

const tavui::Register cardChecked("settings.update-card.checked",
                                  pageTarget(QStringLiteral("after a check"), [] {
                                      World& w = world(true);
                                      // A fixed moment in Unix seconds, not the current time, so
                                      // the card is given the same value in each run.
                                      w.backend->checked = Date::fromUnixSeconds(1'765'000'000);
                                      w.backend->reports.cycleFinished();
                                      return card(w);
                                  }));

const tavui::Register cardReady("settings.update-card.ready",
                                pageTarget(QStringLiteral("an update is ready to install"), [] {
                                    World& w = world(true);
                                    w.backend->reports.downloaded(QStringLiteral("2.4.0"), [] {});
                                    return card(w);
                                }));

const tavui::Register banner("settings.update-banner",
                             tavui::Target{
                                 .description = QStringLiteral("the banner of a ready update (--size sets the width)"),
                                 .build =
                                     [](const tavui::ShotContext& context) {
                                         World& w = world(true);
                                         w.backend->reports.downloaded(QStringLiteral("2.4.0"), [] {});
                                         // On the window's background, as wide as the shot.
                                         auto host = std::make_unique<QWidget>();
                                         // Made with the host as parent, the layout becomes the
                                         // host's own and the banner added to it becomes the
                                         // host's child, so the returned host owns both.
                                         auto* column = new QVBoxLayout(host.get());
                                         column->setContentsMargins(0, 0, 0, 0);
                                         column->addWidget(new UpdateBanner(*w.updates));
                                         // The stretch takes the spare height, so in a tall shot
                                         // such as --size 700x400 the banner stays at the top.
                                         column->addStretch(1);
                                         if (!context.size) host->resize(700, host->sizeHint().height());
                                         return host;
                                     },
                                 .prepare = {},
                                 .subject = {},
                                 .describe = {},
                             });

// tab counts the pages in the order they are added: 0 General, 1 Editor, 2 About. Reordering the
// addPage() calls means changing the numbers the targets below pass.
std::unique_ptr<QWidget> window(int tab) {
    World& w = world();
    auto* view = new SettingsView;
    auto* generalPage = new GeneralSettingsView(w.prefs.model, w.loginItem, w.policy, *w.updates, w.panes);
    // The callback holds the bare page pointer, so it may be called just as long as that page is
    // alive.
    view->addPage(generalPage, Wording::text("General"), QStringLiteral("gearshape"),
                  [generalPage] { generalPage->shown(); });
    view->addPage(new EditorSettingsView(w.prefs.model), Wording::text("Editor"), QStringLiteral("pencil.and.outline"));
    view->addPage(new AboutSettingsView, Wording::text("About"), QStringLiteral("info.circle"));
    // Selected after the pages are added, because an index without a tab has no effect on a
    // QTabWidget.
    view->tabs()->setCurrentIndex(tab);
    // The position matters with --screen, where the whole screen is grabbed; an offscreen grab
    // holds the widget alone.
    view->move(40, 40);
    return std::unique_ptr<QWidget>(view);
}

const tavui::Register windowGeneral("settings.window.general",
                                    pageTarget(QStringLiteral("the window on its General tab"), [] { return window(0); }));
const tavui::Register windowEditor("settings.window.editor",
                                   pageTarget(QStringLiteral("the window on its Editor tab"), [] { return window(1); }));

} // namespace settings_targets
} // namespace
