// The converter window in its states, over the scripted converter harness:
// empty, adding, every row status, running, a drag over the list, the options
// for each format, the preview sheet and the error alert.
#include "Target.h"

#include "Converter/Views/ConverterOptionsView.h"
#include "Converter/Views/ConverterView.h"
#include "UI/ColorPanelBridge.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Wording.h"

#include "app/Converter/Views/ConverterScenes.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

#include <functional>

namespace {
namespace converter_targets {

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

using SetUp = std::function<void(ConverterHarness&)>;

/// The harness a page is built over; made first and gone last.
struct SceneModel {
    // Declared before the bridge, so it is built first and destroyed last, after anything that may
    // still refer to it.
    ConverterHarness h;
    app::ColorPanelBridge colorPanel;
    // Runs the set-up first and makes the model only if the set-up has not done so. Whichever path
    // is taken, h.model must be set when this returns, because ConverterPage dereferences it for
    // its view straight afterwards.
    explicit SceneModel(const SetUp& setUp) {
        // The empty page passes no set-up, and calling an empty std::function would throw.
        if (setUp) setUp(h);
        if (!h.model) h.make();
    }
    // Runs after the view is gone. A collection held at the gate has to be let through before the
    // wait below, otherwise the model would go on enumerating and the wait could not be met. The
    // run is ended last, once no files are being collected.
    ~SceneModel() {
        h.gate->releaseOne();
        runUntil([&] { return !h.model->isEnumerating(); });
        endRun(h);
    }
};

// The order of the bases matters: SceneModel comes first, so the model and the colour bridge exist
// when ConverterView takes them, and are destroyed only after the view has been torn down.
class ConverterPage : private SceneModel, public ConverterView {
public:
    // Here h.model is already set, since SceneModel's constructor has finished by the time the
    // second base is initialised.
    explicit ConverterPage(const SetUp& setUp) : SceneModel(setUp), ConverterView(*h.model, colorPanel) {}
};

// Wraps a set-up into a target. The set-up runs before the window exists and shapes the model;
// prepare gets the finished window, for states that need a widget, such as a drag or a scroll
// position; subject picks a part of the window instead of the whole.
tavui::Target windowTarget(QString description, SetUp setUp, std::function<void(QWidget&)> prepare = {},
                           std::function<QWidget*(QWidget&)> subject = {}) {
    tavui::Target target{std::move(description),
                         [setUp](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                             // Built inside the lambda, so each call gets a new harness and model,
                             // and no state passes from one page to another.
                             return std::make_unique<ConverterPage>(setUp);
                         },
                         std::move(prepare)};
    target.subject = std::move(subject);
    return target;
}

// An unchecked downcast. It holds because windowTarget builds every page in this namespace as a
// ConverterPage, which is a ConverterView; a widget made in another way must not be passed here.
ConverterView& viewOf(QWidget& widget) { return static_cast<ConverterView&>(widget); }

// Makes the model, applies the settings and then lists two files, so the files are added with the
// changed settings already in place. The set-up that calls this must not make the model itself.
void withSettings(ConverterHarness& h, const std::function<void(ConverterSettings&)>& change) {
    h.make();
    // The change works on a copy that is handed back whole, so fields it leaves alone keep the
    // model's values, and the model gets one update however many fields change.
    ConverterSettings s = h.model->settings();
    change(s);
    h.model->setSettings(s);
    h.addAndWait({"/home/u/Pictures/one.png", "/home/u/Pictures/two.jpg"});
}

// A plain function rather than a lambda, so that all the options targets can name it as their
// subject.
QWidget* optionsPanel(QWidget& widget) { return viewOf(widget).optionsPanel(); }

// The braces give an empty set-up, which leaves it to SceneModel to make a model with nothing
// added.
const tavui::Register empty("converter.empty", windowTarget(QStringLiteral("no files listed"), {}));

const tavui::Register adding("converter.adding",
                             windowTarget(QStringLiteral("the first add, still collecting: the spinner over the empty state"),
                                          [](ConverterHarness& h) {
                                              h.make();
                                              // The gate is held before the add, so collecting
                                              // cannot finish before the page is shown.
                                              // ~SceneModel lets it go again.
                                              h.gate->hold();
                                              // Not waited for, unlike addAndWait in the other
                                              // set-ups: waiting here would mean waiting on the
                                              // held gate.
                                              h.model->add({"/home/u/Pictures"});
                                          }));

const tavui::Register rows("converter.rows",
                           windowTarget(QStringLiteral("every row status, a folder's file, an unknown type, a skipped "
                                                       "file and the summary with its folder button"),
                                        showEveryStatus));

const tavui::Register running("converter.running",
                              windowTarget(QStringLiteral("a run: 3 of 10 processed, the fourth converting"), showRunning));

const tavui::Register drop(
    "converter.drop",
    windowTarget(
        QStringLiteral("files dragged over the list: the outline"),
        [](ConverterHarness& h) {
            h.make();
            // The list needs rows first, as the outline is to be seen around a filled list and not
            // around the empty state.
            h.addAndWait({"/home/u/Pictures/one.png", "/home/u/Pictures/two.jpg"});
        },
        [](QWidget& widget) {
            // The event goes to the list area itself, so its position has to be in that widget's
            // coordinates, which rect() gives.
            QWidget* area = viewOf(widget).listArea();
            // Lives on the stack, as does the event that points to it. That works because
            // sendEvent delivers before it returns; a posted event would outlive both.
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/Pictures/three.png"))});
            // Only the enter is sent, with no leave or drop after it, so the list stays in its
            // dragged-over state for the picture.
            QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &enter);
        }));

// The change does nothing, so this shows the settings a new model starts with. The format and the
// 85 in the description hold only as long as those defaults do.
const tavui::Register optionsWebp("converter.options.webp",
                                  windowTarget(QStringLiteral("WebP: lossless off, the quality slider at 85"),
                                               [](ConverterHarness& h) { withSettings(h, [](ConverterSettings&) {}); },
                                               {}, optionsPanel));

const tavui::Register optionsWebpLossless("converter.options.webp-lossless",
                                          windowTarget(QStringLiteral("WebP lossless: no quality row"),
                                                       [](ConverterHarness& h) {
                                                           // Only this flag is set; the format is still the
                                                           // model's default, which the description takes to be
                                                           // WebP.
                                                           withSettings(h, [](ConverterSettings& s) { s.lossless = true; });
                                                       },
                                                       {}, optionsPanel));

const tavui::Register optionsJpeg("converter.options.jpeg",
                                  windowTarget(QStringLiteral("JPEG: quality and the background swatch"),
                                               [](ConverterHarness& h) {
                                                   withSettings(h, [](ConverterSettings& s) {
                                                       s.format = ImageFormat::jpeg;
                                                       s.quality = 0.7;
                                                       // Colour components run from 0 to 1, and the last
                                                       // one is the alpha, so this is an opaque yellow that
                                                       // stands out in the swatch.
                                                       s.background = RGBAColor{0.95, 0.85, 0.3, 1};
                                                   });
                                               },
                                               {}, optionsPanel));

const tavui::Register optionsPng("converter.options.png",
                                 windowTarget(QStringLiteral("PNG: the caption instead of quality"),
                                              [](ConverterHarness& h) {
                                                  withSettings(h, [](ConverterSettings& s) { s.format = ImageFormat::png; });
                                              },
                                              {}, optionsPanel));

const tavui::Register optionsFitFolder(
    "converter.options.fit-folder",
    windowTarget(QStringLiteral("Fit inside with both fields and enlarging, a long chosen folder elided in the "
                                "middle, a typed suffix"),
                 [](ConverterHarness& h) {
                     withSettings(h, [](ConverterSettings& s) {
                         // Width and height are both given, so that both fields are filled in; the
                         // shot also needs the folder switch and its path set together.
                         s.resizeKind = ResizeKind::fit;
                         s.resizeWidth = 1920;
                         s.resizeHeight = 1080;
                         s.allowUpscaling = true;
                         s.useOutputFolder = true;
                         // Deliberately long, so that it does not fit its row and has to be
                         // shortened in the middle.
                         s.outputFolderPath = "/home/someone/Pictures/Exports/2026/December/converted for the website";
                         s.suffix = Text("-web");
                     });
                 },
                 // Scrolled to the destination rows.
                 [](QWidget& widget) {
                     // The scroll range exists only once the window is built, which is why this is
                     // a prepare step and not part of the set-up.
                     QScrollBar* bar = viewOf(widget).options()->verticalScrollBar();
                     bar->setValue(bar->maximum());
                 },
                 optionsPanel));

QImage sample(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before anything is painted over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    // Both radii come from the width, 60 at a width of 600, which keeps the corners circular when
    // the image is not square.
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.1, w * 0.8, h * 0.8), w * 0.1, w * 0.1);
    // An alpha of 200 out of 255 is about 78 %, so the base colour tints the ellipse.
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(w * 0.3, h * 0.3, w * 0.4, h * 0.4));
    return image;
}

// Fills in a preview by hand, without running a conversion. Without a result the image stays null
// and the warnings stay empty, but byte count, size and format are still set, so the two preview
// shots differ only in those two fields.
ConverterModel::Preview previewOf(bool withResult) {
    ConverterModel::Preview preview;
    preview.fileName = QStringLiteral("Screenshot 2026-12-17 at 10.41.07.png");
    preview.original = sample(600, 400, QColor(70, 110, 190));
    preview.originalBytes = 1'284'000;
    if (withResult) preview.result = sample(600, 400, QColor(70, 110, 190));
    preview.resultBytes = 402'000;
    // Has the 3:2 shape of the 600 × 400 sample, so the stated size agrees with the picture. The
    // byte counts likewise give a plausible saving: 402,000 is about 31 % of 1,284,000.
    preview.resultSize = QSizeF(1920, 1280);
    preview.format = ImageFormat::webp;
    if (withResult)
        preview.warnings = {ConversionWarning::metadataNotPreserved, ConversionWarning::colorProfileConvertedToSRGB};
    return preview;
}

QWidget* sheetOf(QWidget& widget) { return viewOf(widget).previewSheet(); }

const tavui::Register preview("converter.preview",
                              windowTarget(QStringLiteral("the preview sheet with two warnings"),
                                           [](ConverterHarness& h) {
                                               h.make();
                                               // Set directly on the model, with no file listed;
                                               // the view brings up its sheet from this state, and
                                               // sheetOf then picks it as the subject.
                                               h.model->setPreview(previewOf(true));
                                           },
                                           {}, sheetOf));

const tavui::Register previewNoResult("converter.preview.no-result",
                                      windowTarget(QStringLiteral("a preview without a result image: the checkerboard"),
                                                   [](ConverterHarness& h) {
                                                       h.make();
                                                       h.model->setPreview(previewOf(false));
                                                   },
                                                   {}, sheetOf));

const tavui::Register error("converter.error",
                            windowTarget(QStringLiteral("the error alert"),
                                         [](ConverterHarness& h) {
                                             h.make();
                                             // The message has a %@ placeholder, and the list
                                             // after it holds the one value for it. Text and
                                             // values must be kept matching in number.
                                             h.model->setErrorMessage(Wording::text(
                                                 "The image exceeds the maximum size allowed by %@. Choose a smaller size.",
                                                 {QStringLiteral("WEBP")}));
                                         },
                                         {}, [](QWidget& widget) -> QWidget* { return viewOf(widget).errorAlert(); }));

} // namespace converter_targets
} // namespace
