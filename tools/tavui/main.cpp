// tavui: renders a window or view of the application in a named state to a
// PNG file, for looking at it.
//
//   tavui list
//   tavui shot <target> [--appearance light|dark] [--fixture DIR] [--size WxH] [--screen] --out FILE
//
// Offscreen by default (QWidget::grab); --screen shows the window on the real
// platform and grabs the whole screen (for placement under xvfb-run: no window
// manager there, so no decorations, and translucent corners are black without
// a compositor). Settings live in memory, the font is DejaVu Sans and
// animations are off, so two runs give the same picture. Every shot is also
// checked for texts that name the Mac.
#include "EditorFixture.h"
#include "Target.h"

#include "Platform/MemoryDefaultsDomain.h"
#include "UI/Appearance.h"
#include "UI/Kit/Animations.h"
#include "support/VisibleTexts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavui {

// The map is a local static because Register objects in other source files fill it during static
// initialisation, whose order across files is not fixed; this way it exists at the first call.
// Registering a name twice keeps the later target.
std::map<std::string, Target>& registry() {
    static std::map<std::string, Target> targets;
    return targets;
}

// Built on first use for the same reason as registry(). The two maps are separate, so shot does
// not find live targets and list does not print them.
std::map<std::string, std::function<int(const ShotContext&)>>& liveTargets() {
    static std::map<std::string, std::function<int(const ShotContext&)>> targets;
    return targets;
}

// Compact JSON holds no line breaks, so one line is one object. The flush matters when stdout is a
// pipe: it is buffered there, and a reader waiting for the ready line would otherwise hang while
// the event loop runs.
void printJsonLine(const QJsonObject& object) {
    std::printf("%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

} // namespace tavui

namespace {

// Returns 2, the exit code for bad usage, so callers can write return usage(...). A null message
// prints the help alone.
int usage(const char* message) {
    if (message) std::fprintf(stderr, "tavui: %s\n", message);
    std::fprintf(stderr,
                 "usage: tavui list\n"
                 "       tavui shot <target> [--appearance light|dark] [--fixture DIR] [--size WxH] [--screen] "
                 "--out FILE\n"
                 "       tavui show <target> [--appearance light|dark] [--fixture DIR]\n"
                 "       tavui drop-target\n"
                 "       tavui drag-source FILE...\n"
                 "       tavui grab --out FILE\n"
                 "       tavui fixture editor-3tabs --out DIR\n");
    return 2;
}

struct ShotArgs {
    std::string target;
    tavui::ShotContext context;
    bool screen = false;
    bool describe = false;
    std::string out;
};

// The first argument is the target, the rest are options in any order, and a repeated option
// overrides the earlier one. An unknown option, or one whose value is missing at the end (such as
// "kit --size"), gives nullopt. show passes needsOut = false because it writes no picture.
std::optional<ShotArgs> parseShot(const std::vector<std::string>& args, bool needsOut = true) {
    if (args.empty()) return std::nullopt;
    ShotArgs shot;
    shot.target = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--screen") {
            shot.screen = true;
        } else if (a == "--describe") {
            shot.describe = true;
        } else if (a == "--appearance" && hasValue) {
            // The ++i consumes the value, so the loop goes on with the next option.
            const std::string& v = args[++i];
            if (v != "light" && v != "dark") return std::nullopt;
            shot.context.scheme = v == "dark" ? tavrelo::app::ColorScheme::dark : tavrelo::app::ColorScheme::light;
        } else if (a == "--fixture" && hasValue) {
            shot.context.fixtureDir = QString::fromStdString(args[++i]);
        } else if (a == "--size" && hasValue) {
            int w = 0, h = 0;
            // "800x600" converts two numbers and passes; "800" converts one and is refused, and
            // "0x600" is read as 0 and 600 and refused for its zero width.
            if (std::sscanf(args[++i].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return std::nullopt;
            shot.context.size = QSize(w, h);
        } else if (a == "--out" && hasValue) {
            shot.out = args[++i];
        } else {
            return std::nullopt;
        }
    }
    if (needsOut && shot.out.empty()) return std::nullopt;
    return shot;
}

// The loop tests its condition at the end, so settle(0) still handles the pending events once.
// With a longer time it keeps handling events until the time is up, sleeping 10 ms between passes
// to spare the processor.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (milliseconds > 0) QThread::msleep(10);
    } while (timer.elapsed() < milliseconds);
}

// Font, animations and appearance are set before the widget is built, so it is laid out with them
// from the start. Exit codes: 0 for success, 1 if the PNG cannot be written, 2 for an unknown
// target or one that cannot be described, 3 if a text names the Mac.
int shot(const ShotArgs& args) {
    const auto found = tavui::registry().find(args.target);
    if (found == tavui::registry().end()) {
        std::fprintf(stderr, "tavui: no target \"%s\" (see tavui list)\n", args.target.c_str());
        return 2;
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    // Converts 13 pixels to points for this screen, so that text has the same pixel size at any
    // density: at 96 dpi, 13 × 72 / 96 gives 9.75 points.
    font.setPointSizeF(13.0 * 72.0 / QApplication::primaryScreen()->logicalDotsPerInchY());
    QApplication::setFont(font);
    tavrelo::app::Animations::setEnabled(false);
    // Declared before appearance and the widget, so it is destroyed after both.
    tavrelo::MemoryDefaultsDomain defaults;
    tavrelo::app::Appearance appearance(defaults, nullptr);
    appearance.apply(args.context.scheme == tavrelo::app::ColorScheme::dark ? tavrelo::app::AppAppearance::dark
                                                                            : tavrelo::app::AppAppearance::light);

    std::unique_ptr<QWidget> widget = found->second.build(args.context);
    if (args.context.size)
        widget->resize(*args.context.size);
    else
        widget->adjustSize();
    widget->show();
    // One pass of events lets the shown widget finish its layout before prepare clicks or hovers
    // on it.
    settle(0);
    if (found->second.prepare) found->second.prepare(*widget);
    // On the real platform the window needs time to appear and be painted on the screen.
    // Offscreen, grab() renders the widget itself, so one pass is enough.
    settle(args.screen ? 500 : 0);

    QStringList macTexts = tavrelo::test::visibleTextsNamingTheMac(widget.get());
    // Dialogs opened by prepare are windows of their own and are searched too. The widget is left
    // out here because it has just been searched and its texts would be reported twice.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != widget.get() && window->isVisible())
            macTexts += tavrelo::test::visibleTextsNamingTheMac(window);
    for (const QString& text : macTexts) std::fprintf(stderr, "tavui: text names the Mac: %s\n", qPrintable(text));

    // Asked for after prepare, since it may name a dialog that prepare opened. The pointer must
    // not be null, and it plays no part with --screen, where the whole screen is grabbed.
    QWidget* subject = found->second.subject ? found->second.subject(*widget) : widget.get();
    const QImage image = args.screen ? QApplication::primaryScreen()->grabWindow(0).toImage()
                                     : subject->grab().toImage();
    if (!image.save(QString::fromStdString(args.out), "PNG")) {
        std::fprintf(stderr, "tavui: could not write %s\n", args.out.c_str());
        return 1;
    }
    std::printf("wrote %s (%d × %d)\n", args.out.c_str(), image.width(), image.height());
    // Runs after the PNG is saved, so a target without describe leaves its picture behind although
    // the exit code is 2.
    if (args.describe) {
        if (!found->second.describe) {
            std::fprintf(stderr, "tavui: %s has nothing to describe\n", args.target.c_str());
            return 2;
        }
        tavui::printJsonLine(found->second.describe(*widget));
    }
    // Such texts do not stop the shot: the picture is written first and the exit code then tells a
    // script about them.
    return macTexts.isEmpty() ? 0 : 3;
}

/// A window that takes drops and says what each one brought.
class DropTarget : public QWidget {
public:
    DropTarget() {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("tavui drop target"));
    }

protected:
    // Qt sends no move or drop events to a widget that does not accept the enter event.
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        QJsonArray urls;
        for (const QUrl& url : event->mimeData()->urls()) urls.append(url.toString());
        QJsonArray formats;
        for (const QString& format : event->mimeData()->formats()) formats.append(format);
        // The proposed action and the offered ones are reported apart: a source that allows copy
        // and move but proposes copy gives action "copy" with offeredMove true.
        const Qt::DropAction action = event->proposedAction();
        const Qt::DropActions offered = event->possibleActions();
        event->acceptProposedAction();
        tavui::printJsonLine({{"drop", true},
                              {"urls", urls},
                              {"formats", formats},
                              {"action", action == Qt::CopyAction   ? "copy"
                                         : action == Qt::MoveAction ? "move"
                                                                    : "other"},
                              {"offeredMove", bool(offered & Qt::MoveAction)}});
    }
};

int dropTarget() {
    DropTarget target;
    const QRect screen = QApplication::primaryScreen()->geometry();
    // Puts the window near the bottom right corner. On a 1280×800 screen right() is 1279 and
    // bottom() 799, so its top left corner is at 959, 479, clear of the drag source's window at
    // the top left.
    target.setGeometry(screen.right() - 320, screen.bottom() - 320, 300, 300);
    target.show();
    settle(300);
    const QPoint centre = target.mapToGlobal(target.rect().center());
    // Printed after the window has had 300 ms to appear, so a script that waits for this line can
    // aim the pointer at centre.
    tavui::printJsonLine({{"ready", true}, {"window", qint64(target.winId())}, {"centre", QJsonArray{centre.x(), centre.y()}}});
    return QApplication::exec();
}

/// A window that starts a copy drag of the given files when the pointer is
/// pressed on it and moved.
class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
        setWindowTitle(QStringLiteral("tavui drag source"));
    }

protected:
    // Pressing another button clears the flag, so a drag starts from the left button alone.
    void mousePressEvent(QMouseEvent* event) override { pressed_ = event->button() == Qt::LeftButton; }
    void mouseMoveEvent(QMouseEvent*) override {
        if (!pressed_) return;
        // Cleared before exec(), which runs an event loop of its own: one press starts one drag,
        // however many moves follow.
        pressed_ = false;
        // The drag must be on the heap, as Qt deletes it when it is over; setMimeData() hands it
        // the data as well.
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        // Blocks until the drop or a cancel. Copy is the one action offered, so any other result
        // means that no target took the files.
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        tavui::printJsonLine({{"dragged", true}, {"accepted", action == Qt::CopyAction}});
    }

private:
    QList<QUrl> urls_;
    bool pressed_ = false;
};

int dragSource(const std::vector<std::string>& files) {
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    DragSource source(urls);
    source.setGeometry(20, 20, 200, 200);
    source.show();
    settle(300);
    const QPoint centre = source.mapToGlobal(source.rect().center());
    tavui::printJsonLine({{"ready", true}, {"window", qint64(source.winId())}, {"centre", QJsonArray{centre.x(), centre.y()}}});
    return QApplication::exec();
}

/// The whole screen as it is now.
int grabScreen(const std::string& out) {
    const QImage image = QApplication::primaryScreen()->grabWindow(0).toImage();
    // A failed grab gives a null image. No format is passed, so save() picks it from the file's
    // suffix and fails on one it does not know, whereas shot() writes PNG whatever the name.
    if (image.isNull() || !image.save(QString::fromStdString(out))) {
        std::fprintf(stderr, "tavui: could not grab the screen into %s\n", out.c_str());
        return 1;
    }
    std::printf("wrote %s (%d × %d)\n", out.c_str(), image.width(), image.height());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage(nullptr);
    // These commands need a real screen. args[0] may be read because an empty list has returned
    // above.
    const bool screen = std::find(args.begin(), args.end(), "--screen") != args.end() || args[0] == "show" ||
                        args[0] == "drop-target" || args[0] == "drag-source" || args[0] == "grab";
    // Must come before QApplication, which chooses its platform plugin when constructed. The final
    // 1 replaces a value already set in the environment.
    if (!screen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (args[0] == "list") {
        for (const auto& [name, target] : tavui::registry())
            std::printf("%-32s %s\n", name.c_str(), qPrintable(target.description));
        return 0;
    }
    if (args[0] == "shot") {
        // The command word is cut off, so that parseShot finds the target in first place.
        const auto parsed = parseShot(std::vector<std::string>(args.begin() + 1, args.end()));
        if (!parsed) return usage("bad shot arguments");
        return shot(*parsed);
    }
    if (args[0] == "show") {
        const auto parsed = parseShot(std::vector<std::string>(args.begin() + 1, args.end()), false);
        if (!parsed) return usage("bad show arguments");
        const auto live = tavui::liveTargets().find(parsed->target);
        if (live == tavui::liveTargets().end()) return usage("no such live target");
        // Both locals stay alive while the live target runs its event loop inside the call below.
        tavrelo::MemoryDefaultsDomain defaults;
        tavrelo::app::Appearance appearance(defaults, nullptr);
        appearance.apply(parsed->context.scheme == tavrelo::app::ColorScheme::dark ? tavrelo::app::AppAppearance::dark
                                                                                   : tavrelo::app::AppAppearance::light);
        return live->second(parsed->context);
    }
    if (args[0] == "drop-target") return dropTarget();
    if (args[0] == "drag-source") {
        if (args.size() < 2) return usage("drag-source needs files");
        return dragSource(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (args[0] == "grab") {
        // Exactly three words are accepted: grab --out FILE.
        if (args.size() != 3 || args[1] != "--out") return usage("bad grab arguments");
        return grabScreen(args[2]);
    }
    if (args[0] == "fixture") {
        if (args.size() != 4 || args[1] != "editor-3tabs" || args[2] != "--out") return usage("bad fixture arguments");
        // The result tests false on failure, so it is checked before its directory is printed.
        const auto fixture = tavui::EditorFixture::write(QString::fromStdString(args[3]));
        if (!fixture) {
            std::fprintf(stderr, "tavui: could not write the fixture into %s\n", args[3].c_str());
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(fixture->directory));
        return 0;
    }
    return usage("unknown command");
}
