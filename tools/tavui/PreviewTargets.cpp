// The floating previews of new captures: one panel in its states, and a
// stack of four. Thumbnails are drawn here, screenshot-like (a desktop with a
// window on it), at the shape each state needs.
#include "Target.h"

#include "Async/Clock.h"
#include "Capture/Preview/FloatingPreviewController.h"
#include "Capture/Preview/PreviewContent.h"
#include "Capture/Preview/PreviewLayout.h"
#include "Capture/Preview/PreviewPanel.h"
#include "Models/CaptureRecord.h"
#include "UI/Kit/PillButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <cstdio>

namespace {
namespace preview_targets {

using namespace tavrelo;
using namespace tavrelo::app;

/// A screenshot of `width` × `height`: a desktop gradient with a window
/// holding a title bar, a sidebar and lines of "text".
QImage screenshot(int width, int height) {
    // QImage leaves its pixels uninitialised; the gradient fill below covers the whole rectangle,
    // so no stray memory shows through.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient desktop(0, 0, width, height);
    desktop.setColorAt(0, QColor(58, 92, 160));
    desktop.setColorAt(1, QColor(150, 84, 140));
    painter.fillRect(image.rect(), desktop);
    // The later measures derive from this rectangle, so the drawing scales with the image. At 640
    // × 360 the window starts at (51.2, 36) and is 537.6 × 288.
    const QRectF window(width * 0.08, height * 0.1, width * 0.84, height * 0.8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 251));
    painter.drawRoundedRect(window, 6, 6);
    // The minimum keeps the bar visible in flat images: a 288-high window gives about 23, while
    // the 51.2-high window of a 640 × 64 panorama would give 4.1 and gets 6.
    const qreal bar = std::max<qreal>(6, window.height() * 0.08);
    painter.setBrush(QColor(226, 226, 230));
    painter.drawRect(QRectF(window.left(), window.top(), window.width(), bar));
    const QColor lights[] = {QColor(255, 95, 86), QColor(255, 189, 46), QColor(39, 201, 63)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(lights[i]);
        // The centres lie at 0.6, 1.3 and 2.0 bar heights from the left edge. With a radius of a
        // fifth of the bar, a gap of 0.3 bar heights stays between neighbours.
        painter.drawEllipse(QPointF(window.left() + bar * (0.6 + 0.7 * i), window.top() + bar / 2), bar / 5, bar / 5);
    }
    const QRectF sidebar(window.left(), window.top() + bar, window.width() * 0.22, window.height() - bar);
    painter.setBrush(QColor(236, 236, 240));
    painter.drawRect(sidebar);
    const qreal line = std::max<qreal>(2, window.height() * 0.035);
    painter.setBrush(QColor(60, 60, 67, 150));
    // The number of lines follows from the height: a line is drawn only if its lower edge stays
    // inside the window. At 640 × 360 that gives 11 lines, at 640 × 64 it gives 10. The minimum of
    // 2 for `line` also guarantees that the position advances and the loop ends.
    for (int i = 0; sidebar.top() + line * (1.5 + 2.2 * i) + line < window.bottom(); ++i) {
        const qreal y = sidebar.top() + line * (1.5 + 2.2 * i);
        const qreal x = sidebar.right() + line * 1.5;
        // The lengths look irregular but are computed from the index, so repeated shots are
        // identical. The factor runs 0.55, 0.83, 0.71, 0.59 for the first four lines and never
        // exceeds 0.91, which keeps them inside the window.
        const qreal length = (window.right() - x - line * 1.5) * (0.55 + 0.4 * ((i * 37) % 10) / 10.0);
        painter.drawRoundedRect(QRectF(x, y, length, line), line / 2, line / 2);
    }
    painter.setBrush(QColor(0, 122, 255));
    painter.drawRoundedRect(
        QRectF(sidebar.left() + line, sidebar.top() + line * 1.2, sidebar.width() - 2 * line, line * 1.4), line / 3,
        line / 3);
    return image;
}

/// The thumbnail the controller would decode: longer side at most 640.
QImage thumbnailOf(QSize screen) {
    // Fits the size into a square while keeping its proportions: 2880 × 1620 becomes 640 × 360,
    // 1080 × 1920 becomes 360 × 640 and 3200 × 320 becomes 640 × 64. A size smaller than the
    // square would be enlarged.
    const QSize size =
        screen.scaled(PreviewLayout::thumbnailPixels, PreviewLayout::thumbnailPixels, Qt::KeepAspectRatio);
    return screenshot(size.width(), size.height());
}

// One default-made instance for the single panels. panelOf reads autoHide from the same object it
// hands to the panel, so the two agree.
const PreviewTiming& timing() {
    static const PreviewTiming value;
    return value;
}

const ContinuousClock& clock() {
    // A function-local static lives until the program ends, so the pointer StackShot stores in its
    // services outlasts the widget.
    static const BootClock value;
    return value;
}

// Makes a panel that is already counting down, with the full autoHide time left. The path is just
// a name for the panel; the image comes from thumbnailOf and not from a file.
std::unique_ptr<QWidget> panelOf(QSize screen) {
    auto panel = std::make_unique<PreviewPanel>(
        thumbnailOf(screen), QStringLiteral("/home/alice/Pictures/Screenshot.png"), timing(), clock());
    panel->setRemaining(timing().autoHide);
    // Running out of time has no effect in this target: nothing closes or replaces the panel.
    panel->setOnTimeout([] {});
    panel->startCountdown();
    return panel;
}

// Imitates the pointer resting on Copy, so no real mouse is needed. The cast relies on the widget
// having come from panelOf, so this function fits only targets that build their widget there.
void hoverCopy(QWidget& widget) {
    auto& panel = static_cast<PreviewPanel&>(widget);
    const auto enter = [](QWidget* target) {
        const QPointF inside(target->width() / 2.0, target->height() / 2.0);
        QEnterEvent event(inside, inside, target->mapToGlobal(inside));
        // sendEvent delivers at once and does not take ownership, which is why an event on the
        // stack is enough and why the check below already sees the result.
        QApplication::sendEvent(target, &event);
    };
    // The content is entered before its button, the order in which a real pointer would cross
    // them.
    enter(panel.content());
    enter(panel.content()->copyButton());
    // A failed check is only reported; the shot still goes ahead.
    if (panel.isCountingDown()) std::fprintf(stderr, "tavui: the hovered panel is still counting down\n");
}

/// Four captures of different shapes, oldest first.
const std::vector<QSize>& stackScreens() {
    // The order carries meaning: it is the order of arrival, and on a real screen the index also
    // finds its way into the file name from which the thumbnail is chosen.
    static const std::vector<QSize> screens{{2560, 1600}, {1920, 1080}, {3200, 320}, {1080, 1920}};
    return screens;
}

/// The stack of four. Offscreen: the panels' views laid out as on the
/// bottom-right corner of a 1040-pixel-high screen area. On a real screen
/// (--screen): a desktop backdrop, and the panels shown by the controller
/// itself as their own windows, where it places them.
class StackShot : public QWidget {
public:
    StackShot() {
        setWindowTitle(QStringLiteral("Desktop"));
        setAutoFillBackground(true);
        QPalette backdrop = palette();
        backdrop.setColor(QPalette::Window, QColor(96, 108, 128));
        setPalette(backdrop);
        // The offscreen platform has no desktop to place separate windows on, so this branch lays
        // the contents out as children of one widget and never creates the controller.
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            setFixedSize(720, 1040);
            std::vector<int> heights;
            std::vector<PreviewContent*> views;
            for (const QSize& screen : stackScreens()) {
                // `this` is the parent, so the widget deletes the views and the vector only
                // borrows them.
                views.push_back(new PreviewContent(thumbnailOf(screen), QString(), this));
                heights.push_back(views.back()->sizeHint().height());
            }
            // `heights`, `views` and `origins` share one index. The heights come from the same
            // sizeHint that sets the geometry below, so the computed positions fit the sizes used.
            const auto origins = PreviewLayout::stackOrigins(rect(), heights);
            for (std::size_t i = 0; i < views.size(); ++i)
                views[i]->setGeometry(QRect(origins[i], views[i]->sizeHint()));
            return;
        }
        setWindowFlags(Qt::FramelessWindowHint);
        // geometry() is the whole screen, including the space that availableGeometry() would leave
        // out for task bars, so the backdrop covers everything.
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        setFixedSize(desktop.size());
        move(desktop.topLeft());
        FloatingPreviewServices services;
        // No file is read: the number after the last dash selects the shape.
        // "/home/alice/Pictures/Screenshot-2" gives 2, so 3200 × 320 and a 640 × 64 image. A path
        // without a number there, or with one past the end, throws.
        services.thumbnail = [](const std::string& path, int) -> std::optional<QImage> {
            const std::size_t index = std::stoul(path.substr(path.rfind('-') + 1));
            return thumbnailOf(stackScreens().at(index));
        };
        // Reports success without touching the clipboard.
        services.copyToClipboard = [](const QString&) { return true; };
        // Long enough that the previews do not hide while the picture is being taken.
        services.timing.autoHide = std::chrono::minutes(10);
        services.clock = &clock();
        controller_ = std::make_unique<FloatingPreviewController>([](Uuid) {}, services);
        // Shown oldest first, so the last capture is the newest and ends up lowest in the stack.
        for (std::size_t i = 0; i < stackScreens().size(); ++i) {
            const std::string path = "/home/alice/Pictures/Screenshot-" + std::to_string(i);
            const CaptureRecord record(Uuid::random(), Date::now(), StoredFileReference(path), std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt, CaptureSource::nativeWatcher,
                                       std::nullopt);
            controller_->show(record, path);
        }
    }

private:
    // Stays null on the offscreen platform.
    std::unique_ptr<FloatingPreviewController> controller_;
};

const tavui::Register panel("preview.panel", {QStringLiteral("a floating preview of a 16:9 screenshot"),
                                              [](const tavui::ShotContext&) {
                                                  return panelOf({2880, 1620});
                                              },
                                              nullptr});
// hoverCopy goes in the third place, apart from the build function, because it needs the finished
// panel with its layout in order to aim at the middle of the button.
const tavui::Register hovered("preview.panel.hover",
                              {QStringLiteral("the floating preview with Copy under the pointer, countdown paused"),
                               [](const tavui::ShotContext&) {
                                   return panelOf({2880, 1620});
                               },
                               hoverCopy});
const tavui::Register portrait("preview.panel.portrait",
                               {QStringLiteral("a portrait screenshot: the thumbnail at its 220 cap"),
                                [](const tavui::ShotContext&) {
                                    return panelOf({1080, 1920});
                                },
                                nullptr});
// At ten to one the thumbnail is only 640 × 64, the flattest shape used here, which is what brings
// the floor into play.
const tavui::Register panorama("preview.panel.panorama",
                               {QStringLiteral("a 10:1 panorama: the thumbnail's slot at its 90 floor"),
                                [](const tavui::ShotContext&) {
                                    return panelOf({3200, 320});
                                },
                                nullptr});
const tavui::Register stack("preview.stack",
                            {QStringLiteral("four previews stacked, newest lowest (--screen: real placement)"),
                             [](const tavui::ShotContext&) { return std::make_unique<StackShot>(); }, nullptr});

} // namespace preview_targets
} // namespace
