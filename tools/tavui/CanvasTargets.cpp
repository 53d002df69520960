// The annotation canvas in its states: every kind of annotation at fit and at
// 400 %, a selected counter, a recognition drag, a small image at 100 %, a
// 5K screenshot with fine lines at fit, no image, and text selected with the
// recognise-text tool (read by the real recogniser) across the end of one
// line and the start of the next, at fit and at 200 %, also on a crop. The host is the
// editor's content area at its default size, over a real editor model fed
// with generated images (or --fixture DIR holding image.png and
// document.json).
#include "Screenshots.h"
#include "Target.h"

#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Canvas/LiveTextOverlay.h"

#include "Async/Sleeper.h"

#include "app/Editor/EditorModelHarness.h"
#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {
namespace canvas_targets {

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

// Serves as both the fixed size and the size hint of the host, so the fit scale of a scene follows
// from this and the image's size alone.
const QSize hostSize(1100, 711);

// What one target shows. A null `image` means no tab is opened, and annotations and crop are then
// left out too; an empty `crop` shows the whole image. `prepare` is for what needs a live canvas,
// such as zooming or dragging, and runs only after the host has settled.
struct Scene {
    QImage image;
    std::vector<Annotation> annotations;
    std::optional<Rect> crop;
    std::optional<Uuid> selected;
    EditorTool tool = EditorTool::select;
    std::function<void(AnnotationCanvas&)> prepare;
};

// The order of the list matters beyond stacking: canvas.counter-selected picks its counter by
// index 8. The selected box is built ahead of the list because its id is needed again for
// `selected`.
Scene allKinds() {
    Scene s;
    s.image = tavui::screenshotLike(1400, 900);
    const AnnotationStyle blue{RGBAColor{0.1, 0.4, 0.95, 1}, std::nullopt, 5, 1, 24};
    const Annotation selectedBox = annotation(rectangle(Rect(560, 360, 260, 150)), styleWith(5));
    s.annotations = {
        annotation(arrow({120, 120}, {380, 300}), styleWith(6)),
        annotation(line({120, 420}, {420, 380}), blue),
        annotation(rectangle(Rect(460, 110, 220, 130)), styleWith(4)),
        annotation(rectangle(Rect(720, 110, 180, 130)), styleWith(4, RGBAColor{1, 0.8, 0.1, 1})),
        annotation(ellipse(Rect(940, 110, 200, 130)), blue),
        annotation(textBox(Rect(120, 520, 300, 110), "Two lines\nof text"), styleWith(2, std::nullopt, 32)),
        annotation(freehand({{900, 560}, {940, 520}, {990, 590}, {1040, 530}, {1100, 600}, {1160, 540}}), blue),
        annotation(counter({520, 650}, 1), styleWith(2, std::nullopt, 24)),
        annotation(counter({600, 650}, 2), styleWith(2, std::nullopt, 24)),
        annotation(counter({680, 650}, 3), styleWith(2, std::nullopt, 24)),
        annotation(redaction(Rect(880, 680, 260, 50))),
        selectedBox,
    };
    // Leaves 60 pixels off the left and the top and 80 off the right and the bottom of the 1400 by
    // 900 image; the coordinates of all the shapes above lie inside it.
    s.crop = Rect(60, 60, 1260, 760);
    s.selected = selectedBox.id();
    return s;
}

/// A canvas host over a real editor model holding one tab with the scene.
class CanvasHostPage : public QWidget {
public:
    // Builds the model with a loader for this scene's image, opens a tab when there is an image,
    // puts the scene's annotations into it and only then creates the canvas. The canvas therefore
    // starts on a finished document, and `prepare` has only the view and the interaction left to
    // deal with.
    explicit CanvasHostPage(Scene scene) {
        setAttribute(Qt::WA_StyledBackground);
        harness_.images.add("unused", 1, 1);
        // The loader below keeps its own copy, since it may be called after `scene` is gone;
        // QImage shares its pixels, so the copy is cheap.
        const QImage image = scene.image;
        harness_.model = std::make_unique<EditorModel>(
            harness_.history, harness_.drafts, harness_.preferences,
            EditorServices{
                .sleeper = harness_.sleeper,
                .images = {[image](const StoredFileReference&) -> std::optional<QImage> {
                               // The file reference is ignored: whatever the tab's record names,
                               // the scene's image is the answer, so shot.png need not exist on
                               // disk.
                               if (image.isNull()) return std::nullopt;
                               return image;
                           },
                           [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; }},
                .thumbnailPool = harness_.thumbnailPool,
                .fileDialogs = harness_.dialogs,
                .bookmarks = harness_.bookmarks,
                .recognition = harness_.recognition,
                .clipboard = harness_.clipboard,
            });
        EditorModel& model = *harness_.model;
        model.windowDidShow();
        // Without an image there is no record and so no tab, and the model keeps no current
        // session; canvas.empty relies on this. Waiting for a session here regardless would wait
        // for something that does not come.
        if (!image.isNull()) {
            harness_.history->records.push_back(watcherRecord(1000, harness_.dir.file("shot.png")));
            harness_.reload();
            model.select(harness_.tabIDs().front());
            // The session appears some time after `select`, so events are run until it is there;
            // the edit below needs a session to work on.
            runUntil([&] { return model.currentSession() != nullptr; });
            model.edit([&](AnnotationSession& session) {
                // Annotations and crop go in through one `apply`, so the document changes from
                // empty to complete in a single step.
                session.apply([&](AnnotationDocument& d) {
                    d.annotations.mutate() = scene.annotations;
                    d.crop = scene.crop;
                });
            });
        }
        model.setTool(scene.tool);
        // Set after the edit, because the id belongs to an annotation that the edit puts into the
        // document.
        model.setSelectedAnnotationID(scene.selected);
        canvas_ = new AnnotationCanvas(model, CanvasActions{});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(canvas_);
        // Kept for later, as `scene` ends with the constructor while the callback is run from
        // `prepare()`.
        prepare_ = std::move(scene.prepare);
        setFixedSize(hostSize);
    }
    // The canvas refers to the model, and child widgets are otherwise deleted only in the QWidget
    // base destructor, after `harness_` has been destroyed. Deleting the canvas first keeps it
    // from outliving its model; the model then goes before the harness's other members, whose
    // services it was given.
    ~CanvasHostPage() override {
        delete canvas_;
        harness_.model.reset();
    }
    QSize sizeHint() const override { return hostSize; }
    // The first `settle` lets layout and pending work finish, so the callback meets a canvas with
    // its final size and zoom. The second does the same for whatever the callback set off, before
    // the picture is taken.
    void prepare() {
        settle();
        if (prepare_) prepare_(*canvas_);
        settle();
    }

private:
    EditorHarness harness_;
    // A child widget of this page through the layout, yet deleted by hand in the destructor.
    AnnotationCanvas* canvas_ = nullptr;
    std::function<void(AnnotationCanvas&)> prepare_;
};

/// The scene of --fixture DIR (image.png and document.json), when given.
std::optional<Scene> fixtureScene(const tavui::ShotContext& context) {
    // Nothing here tells the caller to build its own scene; a given folder yields a scene even
    // when its files cannot be read.
    if (!context.fixtureDir) return std::nullopt;
    const QDir dir(*context.fixtureDir);
    Scene s;
    // An unreadable image.png leaves a null image, and the host then shows its no-image state.
    s.image = QImage(dir.filePath(QStringLiteral("image.png")));
    QFile file(dir.filePath(QStringLiteral("document.json")));
    // document.json is optional: if it is missing, is not JSON or does not decode, the image is
    // shown without annotations or crop.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (auto json = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())))) {
            if (auto document = decodeJson<AnnotationDocument>(*json)) {
                s.annotations = *document->annotations;
                s.crop = document->crop;
            }
        }
    }
    return s;
}

// Pairs a function that creates the page with one that prepares it. The cast in the second is
// valid because the first creates nothing but a `CanvasHostPage`; change the two together.
tavui::Target canvasTarget(QString description, std::function<Scene()> make) {
    return {std::move(description),
            [make](const tavui::ShotContext& context) -> std::unique_ptr<QWidget> {
                // A fixture replaces the whole scene, including tool, selection and `prepare`.
                // With --fixture, canvas.shapes.zoom400 thus shows the fixture at fit, since the
                // zoom is set in the callback it no longer has.
                std::optional<Scene> scene = fixtureScene(context);
                if (!scene) scene = make();
                return std::make_unique<CanvasHostPage>(std::move(*scene));
            },
            [](QWidget& widget) { static_cast<CanvasHostPage&>(widget).prepare(); }};
}

const tavui::Register shapes("canvas.shapes",
                             canvasTarget(QStringLiteral("every kind of annotation at fit, a crop, a selected box"),
                                          allKinds));

const tavui::Register zoom400("canvas.shapes.zoom400",
                              canvasTarget(QStringLiteral("the same at 400 %, scrolled to the selection"), [] {
                                  Scene s = allKinds();
                                  s.prepare = [](AnnotationCanvas& canvas) {
                                      // Zoom first, then centre, so that the scroll position is
                                      // worked out at the new scale. The point is the top left
                                      // corner of the selected box, not its middle, which puts
                                      // that corner in the centre of the view.
                                      canvas.view().setMagnification(4);
                                      canvas.view().centreOn({560, 360});
                                  };
                                  return s;
                              }));

const tavui::Register counterSelected("canvas.counter-selected",
                                      canvasTarget(QStringLiteral("a selected counter: dashed outline, no handles"),
                                                   [] {
                                                       Scene s = allKinds();
                                                       s.crop.reset();
                                                       // Index 8 is the counter numbered 2, at (600, 650).
                                                       // Adding or moving entries before it in `allKinds`
                                                       // would select another annotation.
                                                       s.selected = s.annotations[8].id();
                                                       return s;
                                                   }));

const tavui::Register recognizing("canvas.recognizing",
                                  canvasTarget(QStringLiteral("a recognition region being dragged"), [] {
                                      Scene s;
                                      s.image = tavui::screenshotLike(1400, 900);
                                      s.tool = EditorTool::recognizeText;
                                      s.prepare = [](AnnotationCanvas& canvas) {
                                          // The drag is fed straight to the interaction, without
                                          // mouse events, and is never released, so the picture
                                          // catches it halfway: a region of 500 by 270 from (200,
                                          // 150). The viewport is asked to repaint explicitly
                                          // afterwards.
                                          CanvasInteraction& interaction = canvas.interaction();
                                          const double m = canvas.view().magnification();
                                          interaction.press({200, 150}, 1, m);
                                          interaction.move({700, 420}, m);
                                          canvas.view().viewport()->update();
                                      };
                                      return s;
                                  }));

const tavui::Register smallCentred("canvas.small-centred",
                                   canvasTarget(QStringLiteral("a 200 × 100 image at 100 %, centred"), [] {
                                       Scene s;
                                       s.image = tavui::screenshotLike(200, 100);
                                       return s;
                                   }));

const tavui::Register fineLines("canvas.fine-lines-fit",
                                canvasTarget(QStringLiteral("a 5120 × 2880 screenshot with 1-px lines, at fit"), [] {
                                    Scene s;
                                    // In a host of 1100 by 711 the width is the tighter limit:
                                    // 1100 / 5120 is about 0.21, so a line one pixel wide covers
                                    // roughly a fifth of a view pixel and shows how well the
                                    // downscaling keeps it.
                                    s.image = tavui::screenshotLike(5120, 2880);
                                    return s;
                                }));

const tavui::Register empty("canvas.empty", canvasTarget(QStringLiteral("no image"), [] { return Scene{}; }));

/// A dialog-like capture with lines of text to select.
QImage textCapture() {
    QImage image(1400, 900, QImage::Format_RGBX8888);
    image.fill(QColor(246, 246, 248));
    QPainter p(&image);
    p.fillRect(QRectF(0, 0, 1400, 56), QColor(222, 224, 230));
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels, unlike one in points, does not depend on the screen's resolution, so the
    // text has the same height in the image everywhere.
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(QColor(30, 30, 36));
    const char* const lines[] = {"Build failed: 3 errors in module core",
                                 "error: cannot open file config/settings.json",
                                 "Contact jane.doe@example.com for access", "Run make test again after fixing the path",
                                 "Last run: 14 March 2024 at 10:42"};
    // `drawText` takes the baseline, so the five lines stand at 200, 290, 380, 470 and 560. The
    // crop used by the cropped targets, from 100 to 660, holds them all.
    int y = 200;
    for (const char* line : lines) {
        p.drawText(QPoint(180, y), QString::fromUtf8(line));
        y += 90;
    }
    return image;
}

/// Reads the capture with the real recogniser, then selects from the middle of
/// the second line to the middle of the third, and zooms to `m` (none: fit).
std::function<void(AnnotationCanvas&)> selectAcrossLines(std::optional<double> m) {
    return [m](AnnotationCanvas& canvas) {
        // Static, so that it outlives this call: the overlay stays on the canvas after the
        // callback has returned.
        static TimerSleeper sleeper;
        LiveTextOverlay* layer =
            canvas.enableLiveText(std::make_shared<CoreLiveTextAnalyzer>(), sleeper, LiveTextLayer::isSupported());
        // With no overlay, or no analysis in time, the callback gives up quietly and the target
        // shows the capture without a selection.
        if (!layer || !runUntil([&] { return layer->hasCurrentAnalysis(); })) return;
        const auto& lines = layer->layout().lines();
        if (lines.size() < 3) return;
        const auto middle = [](const LiveTextLayout::Line& line) {
            // Takes the glyph at half the count, for example number 22 of 44, and a point one unit
            // inside its left edge, so the position falls on that glyph and not on the border with
            // the one before.
            const QRectF box = line.glyphs[line.glyphs.size() / 2].box;
            return Point{box.left() + 1, box.center().y()};
        };
        const Point from = middle(lines[1]), to = middle(lines[2]);
        // Press, move and release go through the overlay's own pointer handling, as a user's drag
        // would; if the press is not taken, there is no drag to continue.
        if (!layer->pointerPress(from, 1)) return;
        layer->pointerMove(to);
        layer->pointerRelease();
        // Done after the drag, so the selection is made at fit in each variant. Centring on the
        // midpoint of the two ends keeps both in view: at 200 % the host shows about 550 by 355
        // image pixels, and the lines are 90 apart.
        if (m) {
            canvas.view().setMagnification(*m);
            canvas.view().centreOn({(from.x + to.x) / 2, (from.y + to.y) / 2});
        }
        canvas.view().viewport()->update();
    };
}

// The four live-text targets differ only in these two arguments. An empty `crop` shows the full
// capture, and an empty `m` leaves the zoom at fit.
Scene liveTextScene(std::optional<Rect> crop, std::optional<double> m) {
    Scene s;
    s.image = textCapture();
    s.crop = crop;
    s.tool = EditorTool::recognizeText;
    s.prepare = selectAcrossLines(m);
    return s;
}

const tavui::Register liveText("canvas.live-text",
                               canvasTarget(QStringLiteral("recognised text selected across two lines, at fit"),
                                            [] { return liveTextScene(std::nullopt, std::nullopt); }));
const tavui::Register liveText200("canvas.live-text.zoom200", canvasTarget(QStringLiteral("the same at 200 %"), [] {
                                      return liveTextScene(std::nullopt, 2.0);
                                  }));
const tavui::Register liveTextCropped("canvas.live-text-cropped",
                                      canvasTarget(QStringLiteral("text selected on a cropped capture, at fit"), [] {
                                          // The crop starts at (120, 100) and not at the origin,
                                          // so positions in the crop and in the image differ; a
                                          // selection drawn without that offset would visibly miss
                                          // its text.
                                          return liveTextScene(Rect(120, 100, 1000, 560), std::nullopt);
                                      }));
const tavui::Register liveTextCropped200("canvas.live-text-cropped.zoom200",
                                         canvasTarget(QStringLiteral("the same at 200 %"),
                                                      [] { return liveTextScene(Rect(120, 100, 1000, 560), 2.0); }));

} // namespace canvas_targets
} // namespace
