// The editor window in its states: the three-tab fixture at fit with its
// panels, the empty, loading and missing-file states, the three bottom-bar
// arrangements, the top bar without a session and while detection runs, a
// crowded tab strip, the tool rail, the modal presentations and the update
// banner. Built over the real core (see EditorWorld); --fixture DIR uses a
// folder written by `tavui fixture editor-3tabs`.
#include "EditorWorld.h"
#include "Target.h"

#include "Editor/Views/DragOutButton.h"
#include "Editor/Views/EditorTopBar.h"
#include "Editor/Views/EditorView.h"
#include "Editor/Views/EditorWindowController.h"
#include "Editor/Views/TabStrip.h"
#include "Editor/Views/TextEntryDialog.h"
#include "Editor/Views/ToolRail.h"

#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Foundation/Paths.h"
#include "UI/Kit/IconButton.h"

#include "app/Editor/EditorModelHarness.h"

#include <QApplication>
#include <QJsonArray>

#include <QAction>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include <functional>

namespace {
namespace editor_targets {

using namespace tavrelo;
using namespace tavrelo::app;
using tavui::EditorWorld;

/// Base first, so the world outlives the window built over it.
struct WorldHolder {
    // Held in a base and not as a member of the window, because members are built after all bases
    // and EditorWindow needs the world in its constructor.
    std::unique_ptr<EditorWorld> world;
};

// The window's base order carries the lifetime rule: the holder is built first and destroyed last,
// so the model, the defaults and the services stay valid while EditorWindow is taken down.
class FixtureWindow : private WorldHolder, public EditorWindow {
public:
    // The parameter w is empty once the holder has been initialised, so the arguments for
    // EditorWindow go through the holder's own pointer.
    FixtureWindow(std::unique_ptr<EditorWorld> w, QSize size)
        : WorldHolder{std::move(w)},
          EditorWindow(world->model(), world->defaults(), world->appearance(), world->updates(),
                       world->viewServices(), [] {}),
          size_(size) {
        // adjustSize() would hold a window to two thirds of the (offscreen) screen.
        setFixedSize(size);
    }
    EditorWorld& editorWorld() { return *world; }
    // Returns the requested size, so code that asks for the preferred size gets the same answer as
    // the fixed one.
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

/// A single view of the editor over a world of its own.
class WorldPage : public QWidget {
public:
    // Only prepares the frame. The view comes later through put(), because callers first load or
    // alter the world that the view will be built on.
    WorldPage(std::unique_ptr<EditorWorld> world, QSize size) : world_(std::move(world)), size_(size) {
        setAttribute(Qt::WA_StyledBackground);
        setFixedSize(size);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // world_ is a member, so it would be gone before QWidget deletes its children, and the views
    // still refer to it. They are deleted here instead. Only direct children are listed, because
    // deleting one also deletes its descendants, and a full list would then hold dangling
    // pointers.
    ~WorldPage() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }
    // Adding to the layout makes the page the view's parent, which is what lets the destructor
    // find it.
    void put(QWidget* view) { layout()->addWidget(view); }
    EditorWorld& world() { return *world_; }
    QSize sizeHint() const override { return size_; }

private:
    std::unique_ptr<EditorWorld> world_;
    QSize size_;
};

// The default options, given a name so that a call says which content it relies on.
EditorWorld::Options threeTabs() { return {}; }

// Passes on the fixture folder and the colour scheme of the shot, so the same target can be taken
// over a shared folder and in either scheme.
std::unique_ptr<EditorWorld> makeWorld(const tavui::ShotContext& context, EditorWorld::Options options = {}) {
    return std::make_unique<EditorWorld>(context.fixtureDir, context.scheme, std::move(options));
}

// An unchecked downcast, valid only for windows built here as FixtureWindow; the WorldPage and
// HarnessPage targets must not use it.
FixtureWindow& windowOf(QWidget& widget) { return static_cast<FixtureWindow&>(widget); }

const QSize defaultSize = EditorWindow::defaultSize;

QJsonArray point(const QPoint& p) { return {p.x(), p.y()}; }

// Given in screen coordinates, since the scripts that read it move the real pointer. The result is
// right only once the window has been placed and laid out.
QJsonArray centreOnScreen(const QWidget* w) { return point(w->mapToGlobal(w->rect().center())); }

// These names are part of the JSON that scripts read, so a renamed enumerator must keep its
// string.
const char* stateName(EditorContentState state) {
    switch (state) {
    case EditorContentState::empty:
        return "empty";
    case EditorContentState::loading:
        return "loading";
    case EditorContentState::canvas:
        return "canvas";
    case EditorContentState::unavailable:
        return "unavailable";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new state is not handled.
    return "?";
}

/// The tabs, the content state, the bottom bar and the zoom of a window.
QJsonObject describeWindow(EditorModel& model, EditorView& view) {
    QJsonArray tabs;
    for (const EditorTab& tab : model.tabs()) {
        const std::string name = paths::splitExtension(paths::lastComponent(tab.record.original().path())).first;
        // With nothing selected the comparison is false for each tab, so no entry is marked as
        // selected.
        tabs.append(QJsonObject{{"name", QString::fromStdString(name)},
                                {"selected", model.selectedID() == tab.id()},
                                {"modified", model.hasUnexportedChanges(tab.id())}});
    }
    // A null image has width and height 0, so a window without a picture reports its image as 0 by
    // 0 rather than leaving the key out.
    const QImage image = model.currentImage();
    const AnnotationCanvas* canvas = view.canvas();
    return {{"tabs", tabs},
            {"state", stateName(view.contentState())},
            {"panels", view.panelsShown()},
            {"arrangement", view.arrangement()},
            {"zoomPercent", qint64(model.zoomPercent())},
            {"magnification", canvas->view().magnification()},
            {"image", QJsonArray{image.width(), image.height()}},
            {"contentArea", QJsonArray{view.contentArea()->width(), view.contentArea()->height()}},
            {"canvas", centreOnScreen(canvas)},
            {"topBarLeft", point(view.topBar()->mapToGlobal(QPoint(2, view.topBar()->height() / 2)))}};
}

/// The editor window over a world, loaded, then set up further.
tavui::Target windowTarget(QString description, QSize size, std::function<void(EditorWorld&)> setUp = {},
                           EditorWorld::Options options = {}, std::function<void(QWidget&)> prepare = {},
                           std::function<QWidget*(QWidget&)> subject = {}) {
    // Captures nothing and reads all it needs from the widget it is given, so it describes the
    // window as it is at the time of the call.
    auto describe = [](QWidget& widget) {
        FixtureWindow& window = windowOf(widget);
        return describeWindow(window.editorWorld().model(), window.view());
    };
    // Fills in the whole target: how to build it, how to prepare it, what to grab and how to
    // describe it. The world is brought to its state first, and the window is built over it last.
    return {std::move(description),
            [size, setUp, options](const tavui::ShotContext& context) -> std::unique_ptr<QWidget> {
                auto world = makeWorld(context, options);
                // A set-up replaces the plain load and does not follow it, so each one has to call
                // load() itself. That lets a set-up act before loading or choose what is loaded.
                if (setUp)
                    setUp(*world);
                else
                    world->load();
                return std::make_unique<FixtureWindow>(std::move(world), size);
            },
            std::move(prepare), std::move(subject), describe};
}

// No set-up, so the world is just loaded, and the selection and the draft on the second tab come
// from the fixture.
const tavui::Register window("editor.window",
                             windowTarget(QStringLiteral("three tabs, the second selected and modified, at fit"),
                                          defaultSize));

/// The real window, made and shown by its controller, for scripts that drive
/// it with the pointer: prints where its controls are, then runs until the
/// window closes, writing every draft before it quits.
int showWindow(const tavui::ShotContext& context) {
    // Declared before the controller, so it is destroyed after it. Both live until the event loop
    // below returns.
    EditorWorld world(context.fixtureDir, context.scheme, threeTabs());
    EditorModel& model = world.model();
    EditorWindowController controller(model, world.defaults(), world.appearance(), world.updates(),
                                      world.viewServices(), [] {});
    // Fires while exec() is still running, when the model on this stack frame is alive. Flushing
    // after the loop has ended would need a second place for each way of quitting.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&model] { model.flushAllDraftsImmediately(); });
    // Selects the fixture's own capture when there is a fixture; otherwise no capture is asked
    // for.
    controller.show(world.fixture() ? std::optional(world.fixture()->selected) : std::nullopt);
    // Taken only after show(), which is what makes the window.
    EditorWindow& window = *controller.window();
    // The positions printed below depend on the layout and on the fitted zoom, so this waits for
    // four things together: a session, the canvas on show, no fit still pending and a visible
    // window.
    test::runUntil([&] {
        return model.currentSession() && window.view().contentState() == EditorContentState::canvas &&
               !window.view().canvas()->fitPending() && window.isVisible();
    });
    // The condition is never true, so this simply runs the event loop for the full 300 ms, giving
    // late moves and resizes time to arrive before positions are read.
    test::runUntil([] { return false; }, std::chrono::milliseconds(300));
    EditorView& view = window.view();
    QJsonObject rail;
    // The keys are the tools' raw values. The length is passed along because a view of characters
    // need not end in a zero.
    for (const EditorToolInfo& info : editorTools)
        rail.insert(QString::fromLatin1(info.rawValue.data(), qsizetype(info.rawValue.size())),
                    centreOnScreen(view.toolRail()->button(info.tool)));
    // Taken after both waits, as its canvas and top bar positions are screen coordinates too.
    QJsonObject ready = describeWindow(model, view);
    ready.insert("ready", true);
    ready.insert("window", qint64(window.winId()));
    ready.insert("rail", rail);
    // Written as null when the top bar has no such button, so the key is always present and a
    // script can tell that case apart.
    ready.insert("drag", view.topBar()->dragOutButton() ? QJsonValue(centreOnScreen(view.topBar()->dragOutButton()))
                                                       : QJsonValue());
    // Printed once, just before the loop starts, so a script can wait for this line and then begin
    // to drive the window.
    tavui::printJsonLine(ready);
    // By default Qt leaves the loop when the last window closes, and its return value becomes the
    // result of the live run.
    return QApplication::exec();
}

// Has the same name as the still target above but is registered as a live one, so one name serves
// both the picture and the running window.
const tavui::RegisterLive liveWindow("editor.window", showWindow);

const tavui::Register empty("editor.empty",
                            windowTarget(QStringLiteral("no tabs: the empty state with Capture"), defaultSize,
                                         [](EditorWorld& w) { w.load(); }, {EditorWorld::Content::empty}));

const tavui::Register loading("editor.loading",
                              windowTarget(QStringLiteral("tabs, nothing selected: the spinner"), defaultSize,
                                           [](EditorWorld& w) {
                                               // Loading comes first and the selection is cleared
                                               // afterwards, which leaves tabs in the strip but no
                                               // capture to show.
                                               w.load();
                                               w.model().select(std::nullopt);
                                           }));

const tavui::Register unavailable(
    "editor.unavailable",
    {QStringLiteral("a tab whose file is gone: Not available with its path"),
     [](const tavui::ShotContext& context) -> std::unique_ptr<QWidget> {
         // A fixture of its own: the missing record must not land in a shared one.
         auto world = std::make_unique<EditorWorld>(std::nullopt, context.scheme, threeTabs());
         // The record has to be added before load() so that it is among the tabs, and its id is
         // passed on to make it the selected one.
         const Uuid missing = world->addMissingCapture();
         world->load(missing);
         return std::make_unique<FixtureWindow>(std::move(world), defaultSize);
     }});

// The bottom bar picks its arrangement from the width it is given, so the three targets here
// differ only in width. Their loaded world is the same.
const tavui::Register bottom980("editor.bottom-bar.980",
                                windowTarget(QStringLiteral("980 wide: the zoom pill above the style bar"),
                                             QSize(980, 760)));
// Uses the default size, so the description is true only while that is 1100 wide.
const tavui::Register bottom1100("editor.bottom-bar.1100",
                                 windowTarget(QStringLiteral("1100 wide: the style bar at the left"), defaultSize));
const tavui::Register bottom1400("editor.bottom-bar.1400",
                                 windowTarget(QStringLiteral("1400 wide: the style bar centred"), QSize(1400, 760)));

const tavui::Register banner("editor.update-banner",
                             windowTarget(QStringLiteral("an update ready to install: the banner row"), defaultSize,
                                          [](EditorWorld& w) {
                                              w.load();
                                              // Reports a finished download straight to the model
                                              // of updates, so no update is fetched. The callback
                                              // that goes with it is empty, so nothing would be
                                              // installed either.
                                              w.updater().reports.downloaded(QStringLiteral("2.4.0"), [] {});
                                          }));

// The modal presentations: the window opens them, the dialog is grabbed.
QWidget* openDialog(QWidget& widget) {
    // Dialogs that exist but are hidden are skipped; the first visible one is taken.
    for (QDialog* dialog : widget.findChildren<QDialog*>())
        if (dialog->isVisible()) return dialog;
    // If no dialog has opened, the window itself is grabbed, so the picture shows what was there
    // instead of the run failing on a null widget.
    return &widget;
}

// The opening step runs as prepare, because the dialog needs the finished window as its parent;
// openDialog looks for it afterwards. The empty set-up means the world is simply loaded.
tavui::Target presentation(QString description, std::function<void(FixtureWindow&)> open) {
    return windowTarget(std::move(description), defaultSize, {}, {},
                        [open](QWidget& widget) { open(windowOf(widget)); }, openDialog);
}

// Builds the request that a click on the canvas would otherwise lead to. For editing it looks
// through the document for a text annotation, and the last one found wins; the fixture's draft
// holds just one. The wording is a literal that must match the text in that draft.
TextEditRequest textRequest(EditorModel& model, bool editing) {
    std::optional<Uuid> annotation;
    if (editing && model.currentSession())
        for (const Annotation& a : *model.currentSession()->document().annotations)
            if (a.shape.is<AnnotationShape::Text>()) annotation = a.id();
    return TextEditRequest{Uuid::random(), Point{600, 400}, annotation, Text(editing ? "Check this" : "")};
}

// Setting the request on the model is enough: the window reacts by opening its dialog, so the shot
// also covers that connection.
const tavui::Register textAdd("editor.text-entry.add",
                              presentation(QStringLiteral("the text entry for a new text"), [](FixtureWindow& w) {
                                  w.editorWorld().model().setTextRequest(textRequest(w.editorWorld().model(), false));
                              }));
const tavui::Register textUpdate("editor.text-entry.update",
                                 presentation(QStringLiteral("the text entry editing a text"), [](FixtureWindow& w) {
                                     w.editorWorld().model().setTextRequest(
                                         textRequest(w.editorWorld().model(), true));
                                 }));
const tavui::Register discard("editor.discard",
                              presentation(QStringLiteral("the discard confirmation"), [](FixtureWindow& w) {
                                  // Triggers the action itself, which takes the same path as
                                  // choosing it in the top bar.
                                  w.view().topBar()->discardAction()->trigger();
                              }));
const tavui::Register error(
    "editor.error",
    windowTarget(QStringLiteral("a failed copy: the error alert"), defaultSize, {},
                 {.failRender = true},
                 [](QWidget& widget) {
                     // The failure comes from the failRender option, so the copy goes through the
                     // model as usual and only its rendering fails.
                     EditorModel& model = windowOf(widget).editorWorld().model();
                     (void)test::runUntilDone(model.copyResult());
                     // The copy is finished by now, but the alert opens through the event loop, so
                     // this lets it appear before openDialog searches for it.
                     test::settle();
                 },
                 openDialog));

// The top bar alone.
tavui::Target topBarTarget(QString description, EditorWorld::Options options,
                           std::function<void(EditorWorld&)> setUp) {
    return {std::move(description), [options, setUp](const tavui::ShotContext& context) -> std::unique_ptr<QWidget> {
                // The page takes the world over before it is set up, and the bar is made only
                // after that, so it starts from the final state. The size is that of a bar 1100
                // wide and 48 high.
                auto page = std::make_unique<WorldPage>(makeWorld(context, options), QSize(1100, 48));
                EditorWorld& world = page->world();
                setUp(world);
                // Made without a parent; put() gives it one and with that its owner.
                page->put(new EditorTopBar(world.model(), world.appearance(),
                                           Appearance::current(world.defaults()), [] {}));
                return page;
            }};
}

const tavui::Register topNoSession("editor.top-bar.no-session",
                                   topBarTarget(QStringLiteral("no tabs: the session controls disabled"),
                                                {EditorWorld::Content::empty}, [](EditorWorld& w) { w.load(); }));
const tavui::Register topFinding("editor.top-bar.finding",
                                 topBarTarget(QStringLiteral("detection running: the Redact spinner"),
                                              {EditorWorld::Content::threeTabs, true}, [](EditorWorld& w) {
                                                  // Detection needs a loaded capture, so loading comes
                                                  // first.
                                                  w.load();
                                                  w.model().redactSensitiveData();
                                                  // Waits for detection to be under way and not for
                                                  // its end: the spinner is there only in between.
                                                  test::runUntil([&] { return w.model().isFindingSensitiveData(); });
                                              }));

// The tab strip and the rail, over the test doubles' model.
class HarnessPage : public QWidget {
public:
    // Like WorldPage, but with the harness as a public member, so a target can change the model
    // before adding a view and again in its prepare step.
    explicit HarnessPage(QSize size) : size_(size) {
        setFixedSize(size);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The views refer to the harness's model, and the harness is destroyed before QWidget would
    // delete them, so they are deleted first.
    ~HarnessPage() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }
    test::EditorHarness harness;
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

const tavui::Register manyTabs(
    "editor.tab-strip.many",
    {QStringLiteral("15 tabs: long names elided, one modified, one hovered, the 12th selected"),
     [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
         auto page = std::make_unique<HarnessPage>(QSize(760, 42));
         test::EditorHarness& h = page->harness;
         // Raised before the records are loaded, so that all fifteen can become tabs.
         h.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::fifteen; });
         // Every third name is long: i = 1, 4, 7, 10 and 13 get the long form, such as 09.11.05
         // for i = 1, and the other ten are short, from Shot 1 to Shot 15. That mixes elided and
         // full chips in one strip.
         for (int i = 0; i < 15; ++i) {
             const std::string name = i % 3 == 1 ? "Screenshot 2026-12-17 at 09." + std::to_string(10 + i) +
                                                       ".05 of the quarterly planning board"
                                                 : "Shot " + std::to_string(i + 1);
             const std::string path = h.dir.file(name + ".png");
             h.images.add(path, 1600, 1000);
             // The time falls by one for each record, 1000 down to 986, so the first one is the
             // newest and the tab order is fixed.
             h.history->records.push_back(test::watcherRecord(1000 - i, path));
         }
         // The harness reads the records again here; tab ids can be used only after this.
         h.reload();
         // The third tab is selected just to be edited. The selection moves on in the prepare
         // step, which leaves this tab modified but not selected.
         h.selectLoaded(h.tabIDs()[2]);
         h.addRectangle(); // the third tab is modified
         h.idle();
         page->layout()->addWidget(new TabStrip(*h.model, page.get()));
         return page;
     },
     [](QWidget& widget) {
         auto& page = static_cast<HarnessPage&>(widget);
         auto* strip = page.findChild<TabStrip*>();
         // Index 11 is the twelfth tab. It is selected once the strip exists, so the strip has to
         // react to the change and bring the tab into view.
         page.harness.model->select(page.harness.tabIDs()[11]);
         test::settle();
         // A made-up enter event, as no real pointer is involved; the same point serves for all
         // three positions, because only the entering matters.
         QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
         // Index 10 is the chip just before the selected one, so the hovered and the selected look
         // can be compared side by side. The chips are asked for after settling, so this is the
         // one on show.
         QCoreApplication::sendEvent(strip->chips()[10], &enter);
     }});

const tavui::Register rail("editor.tool-rail",
                           {QStringLiteral("the tool rail with crop active"),
                            [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                                auto page = std::make_unique<HarnessPage>(QSize(80, 460));
                                // Set before the rail is made, so the crop button is active from
                                // the start.
                                page->harness.model->setTool(EditorTool::crop);
                                page->layout()->addWidget(new ToolRail(*page->harness.model, page.get()));
                                // Lets a style sheet paint the background of this plain widget
                                // subclass, which Qt otherwise leaves out.
                                page->setAttribute(Qt::WA_StyledBackground);
                                return page;
                            }});

} // namespace editor_targets
} // namespace
