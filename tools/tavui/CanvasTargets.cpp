// The annotation canvas in its states: every kind of annotation at fit and at
// 400 %, a selected counter, a recognition drag, a small image at 100 %, a
// 5K screenshot with fine lines at fit, and no image. The host is the
// editor's content area at its default size, over a real editor model fed
// with generated images (or --fixture DIR holding image.png and
// document.json).
#include "Screenshots.h"
#include "Target.h"

#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"

#include "app/Editor/EditorModelHarness.h"
#include "support/AnnotationBuilders.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

const QSize hostSize(1100, 711);

struct Scene {
    QImage image;
    std::vector<Annotation> annotations;
    std::optional<Rect> crop;
    std::optional<Uuid> selected;
    EditorTool tool = EditorTool::select;
    std::function<void(AnnotationCanvas&)> prepare;
};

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
    s.crop = Rect(60, 60, 1260, 760);
    s.selected = selectedBox.id();
    return s;
}

/// A canvas host over a real editor model holding one tab with the scene.
class CanvasHostPage : public QWidget {
public:
    explicit CanvasHostPage(Scene scene) {
        setAttribute(Qt::WA_StyledBackground);
        harness_.images.add("unused", 1, 1);
        const QImage image = scene.image;
        harness_.model = std::make_unique<EditorModel>(
            harness_.history, harness_.drafts, harness_.preferences,
            EditorServices{
                .sleeper = harness_.sleeper,
                .images = {[image](const StoredFileReference&) -> std::optional<QImage> {
                               if (image.isNull()) return std::nullopt;
                               return image;
                           },
                           [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; }},
                .thumbnailPool = harness_.thumbnailPool,
                .fileDialogs = harness_.dialogs,
                .bookmarks = harness_.bookmarks,
            });
        EditorModel& model = *harness_.model;
        if (!image.isNull()) {
            harness_.history->records.push_back(watcherRecord(1000, harness_.dir.file("shot.png")));
            harness_.reload();
            model.select(harness_.tabIDs().front());
            runUntil([&] { return model.currentSession() != nullptr; });
            model.edit([&](AnnotationSession& session) {
                session.apply([&](AnnotationDocument& d) {
                    d.annotations.mutate() = scene.annotations;
                    d.crop = scene.crop;
                });
            });
        }
        model.setTool(scene.tool);
        model.setSelectedAnnotationID(scene.selected);
        canvas_ = new AnnotationCanvas(model, CanvasActions{});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(canvas_);
        prepare_ = std::move(scene.prepare);
        setFixedSize(hostSize);
    }
    ~CanvasHostPage() override {
        delete canvas_;
        harness_.model.reset();
    }
    QSize sizeHint() const override { return hostSize; }
    void prepare() {
        settle();
        if (prepare_) prepare_(*canvas_);
        settle();
    }

private:
    EditorHarness harness_;
    AnnotationCanvas* canvas_ = nullptr;
    std::function<void(AnnotationCanvas&)> prepare_;
};

/// The scene of --fixture DIR (image.png and document.json), when given.
std::optional<Scene> fixtureScene(const tavui::ShotContext& context) {
    if (!context.fixtureDir) return std::nullopt;
    const QDir dir(*context.fixtureDir);
    Scene s;
    s.image = QImage(dir.filePath(QStringLiteral("image.png")));
    QFile file(dir.filePath(QStringLiteral("document.json")));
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

tavui::Target canvasTarget(QString description, std::function<Scene()> make) {
    return {std::move(description),
            [make](const tavui::ShotContext& context) -> std::unique_ptr<QWidget> {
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
                                                       s.selected = s.annotations[8].id();
                                                       return s;
                                                   }));

const tavui::Register recognizing("canvas.recognizing",
                                  canvasTarget(QStringLiteral("a recognition region being dragged"), [] {
                                      Scene s;
                                      s.image = tavui::screenshotLike(1400, 900);
                                      s.tool = EditorTool::recognizeText;
                                      s.prepare = [](AnnotationCanvas& canvas) {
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
                                    s.image = tavui::screenshotLike(5120, 2880);
                                    return s;
                                }));

const tavui::Register empty("canvas.empty", canvasTarget(QStringLiteral("no image"), [] { return Scene{}; }));

} // namespace
