// The editor's floating panels and its recognised-text sheet, each over a
// real editor model fed with a generated capture: the style bar under the
// text tool, with a rectangle selected and with a colour of the panel's; the
// zoom pill; the sheet with text and without; the redaction notice, short and
// wrapped.
#include "Target.h"

#include "Editor/Views/RecognizedTextSheet.h"
#include "Editor/Views/SensitiveDataNotice.h"
#include "Editor/Views/StyleBar.h"
#include "Editor/Views/ZoomControl.h"
#include "UI/ColorPanelBridge.h"

#include "app/Editor/EditorModelHarness.h"

#include <QVBoxLayout>

#include <functional>

namespace {
namespace editor_panel_targets {

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

/// A harness with one loaded 1920 × 1080 capture, set up by `setUp`.
struct LoadedEditor {
    EditorHarness harness;
    // Loads the capture before the set-up runs, so a set-up can count on a model with an image,
    // and settles afterwards so that work it started has been handled before a view is built.
    explicit LoadedEditor(const std::function<void(EditorHarness&)>& setUp) {
        harness.loadedCapture(1000, 1920, 1080);
        if (setUp) setUp(harness);
        settle();
    }
    EditorModel& model() { return *harness.model; }
};

/// Adds an annotation in one step and selects it.
void addSelected(EditorHarness& h, AnnotationShape shape, AnnotationStyle style = AnnotationStyle::kDefault) {
    // Made before the edit, because its id is needed again for the selection.
    const Annotation a = annotation(std::move(shape), style);
    // The change goes through the session's apply in one call, and mutate() gives the writable
    // form of the annotation list.
    h.model->edit(
        [&](AnnotationSession& s) { s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); }); });
    // Comes after the edit, so that the id already belongs to an annotation in the document.
    h.model->setSelectedAnnotationID(a.id());
}

// Plays both sides of a detection: the model asks, and then the scripted service answers with the
// given regions. The answer must follow the request, as it is the reply to one already made.
void redact(EditorHarness& h, std::vector<SensitiveRegion> regions) {
    h.model->redactSensitiveData();
    h.recognition.answerRegions(std::move(regions));
    settle();
}

// Works like redact, for recognised text. An empty list still produces an answer, one without
// lines, and that is how the sheet for an area without text is reached.
void recognize(EditorHarness& h, std::vector<std::string> lines) {
    RecognizedText result;
    // Every line gets the same small box, since the shot is about the text and not about where it
    // was found. The strings can be moved out because the list was passed by value.
    for (std::string& t : lines) result.lines.push_back({Text(std::move(t)), QRectF(0, 0, 10, 10), 1});
    h.model->recognizeText(std::nullopt);
    h.recognition.answerText(result);
    settle();
}

/// A panel over the canvas colour, with room around it for its shadow.
class PanelPage : public QWidget {
public:
    using Make = std::function<QWidget*(EditorModel&, QWidget*)>;
    // The editor is loaded in the initialiser list, before make is called, so the panel is built
    // over a model that is already in its final state. A width of 0 leaves the page free to take
    // its size from the panel.
    PanelPage(const std::function<void(EditorHarness&)>& setUp, const Make& make, int width = 0) : editor_(setUp) {
        setAttribute(Qt::WA_StyledBackground);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
        setPalette(p);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        panel_ = make(editor_.model(), this);
        layout->addWidget(panel_, 0, Qt::AlignCenter);
        // The margins come off this: a page of 640 leaves 600 for the notice, more than the 520 at
        // which the long one wraps.
        if (width > 0) setFixedWidth(width);
    }
    // The panel uses the model in editor_, which is destroyed before QWidget would delete its
    // children. Deleting the panel here lets it go first, and it also takes itself out of the
    // parent's child list, so it is not deleted twice.
    ~PanelPage() override { delete panel_; }

private:
    // Owns the model the panel refers to, so it has to outlive panel_; see the destructor.
    LoadedEditor editor_;
    QWidget* panel_;
};

/// The sheet as its own window, over a model that holds the presentation.
class SheetPage : private LoadedEditor, public RecognizedTextSheet {
public:
    // The bases are initialised in order, so model() can be used for the sheet once LoadedEditor
    // is complete. The set-up captures lines by reference, which works because it is called inside
    // that constructor and not kept. On destruction the sheet goes before its model.
    explicit SheetPage(std::vector<std::string> lines)
        : LoadedEditor([&](EditorHarness& h) { recognize(h, std::move(lines)); }), RecognizedTextSheet(model()) {}
};

// Copies set-up and maker into the target, so each build starts from a newly loaded editor.
tavui::Target panelTarget(QString description, std::function<void(EditorHarness&)> setUp, PanelPage::Make make,
                          int width = 0) {
    return {std::move(description),
            [=](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                return std::make_unique<PanelPage>(setUp, make, width);
            },
            {}};
}

// The bridge is created on the first call and not when the targets are registered, and as a static
// it outlives every bar that refers to it. The bar itself belongs to the page.
QWidget* makeStyleBar(EditorModel& model, QWidget* parent) {
    // The shots never open the panel; one serves every bar.
    static ColorPanelBridge colorPanel;
    return new StyleBar(model, colorPanel, parent);
}

// Nothing is selected here, so the bar shows the settings of the tool and not those of an
// annotation.
const tavui::Register styleBarText("editor.style-bar.text-tool",
                                   panelTarget(
                                       QStringLiteral("the text tool: the slider runs from 12 to 96"),
                                       [](EditorHarness& h) { h.model->setTool(EditorTool::text); }, makeStyleBar));

const tavui::Register styleBarRectangle(
    "editor.style-bar.rectangle-selected",
    panelTarget(
        QStringLiteral("a rectangle selected under the arrow tool: Outline/Fill enabled, delete enabled"),
        [](EditorHarness& h) {
            // The tool stays on arrow although a rectangle is selected, which shows that the bar
            // follows the selection for Outline/Fill.
            h.model->setTool(EditorTool::arrow);
            addSelected(h, rectangle(Rect(100, 100, 300, 200)), styleWith(8));
        },
        makeStyleBar));

const tavui::Register
    styleBarCustom("editor.style-bar.custom-colour",
                   panelTarget(
                       QStringLiteral("a colour from the colour panel: only the colour-wheel dot ringed"),
                       [](EditorHarness& h) {
                           // Chosen to match none of the preset dots; with a preset colour that
                           // dot would be ringed instead of the wheel.
                           h.model->setStrokeColor(RGBAColor{0.1, 0.65, 0.6, 1});
                       },
                       makeStyleBar));

// The zoom is reported as a fraction, so 0.42 reads as 42 %. No canvas exists here to report it.
const tavui::Register
    zoomPill("editor.zoom-pill",
             panelTarget(
                 QStringLiteral("1920 × 1080 at 42 %"), [](EditorHarness& h) { h.model->reportZoom(0.42); },
                 [](EditorModel& model, QWidget* parent) -> QWidget* { return new ZoomControl(model, parent); }));

QWidget* makeNotice(EditorModel& model, QWidget* parent) {
    return new SensitiveDataNotice(model, parent);
}

const tavui::Register notice("editor.notice", panelTarget(
                                                  QStringLiteral("the summary of a redaction that found one email"),
                                                  [](EditorHarness& h) {
                                                      // One region of one kind, for the shortest summary.
                                                      redact(h, {{SensitiveDataKind::email, QRect(10, 10, 80, 12)}});
                                                  },
                                                  makeNotice, 640));

const tavui::Register noticeLong("editor.notice.long", panelTarget(
                                                           QStringLiteral("a summary of every kind, wrapped at 520"),
                                                           [](EditorHarness& h) {
                                                               // Two regions for each kind, so that every kind
                                                               // appears and with a count above one. The rows start
                                                               // at 10, 30, 50 and so on; at 12 high and 20 apart
                                                               // they do not overlap.
                                                               std::vector<SensitiveRegion> regions;
                                                               int y = 10;
                                                               for (SensitiveDataKind kind : allSensitiveDataKinds)
                                                                   for (int i = 0; i < 2; ++i, y += 20)
                                                                       regions.push_back({kind, QRect(10, y, 80, 12)});
                                                               redact(h, regions);
                                                           },
                                                           makeNotice, 640));

const tavui::Register recognized("editor.recognized-text",
                                 {QStringLiteral("the recognised-text sheet with text, already copied"),
                                  [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                                      // Mixes a dash, digit grouping, a percentage and an address,
                                      // so the sheet is seen with more than plain words.
                                      return std::make_unique<SheetPage>(std::vector<std::string>{
                                          "Quarterly report — draft 3", "Revenue: 1,284,000 EUR (+12 %)",
                                          "Contact: finance@example.com", "Next review: 14 March"});
                                  },
                                  {}});

const tavui::Register recognizedEmpty("editor.recognized-text.empty",
                                      {QStringLiteral("the sheet for an area without text"),
                                       [](const tavui::ShotContext&) -> std::unique_ptr<QWidget> {
                                           // With no lines, recognize still answers, and the sheet
                                           // is built over that empty result.
                                           return std::make_unique<SheetPage>(std::vector<std::string>{});
                                       },
                                       {}});

} // namespace editor_panel_targets
} // namespace
