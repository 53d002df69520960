/*
 * Checks a floating bar of style controls by sending it synthetic clicks, drags and wheel steps,
 * then reading the result back from the editor model. Input first changes the model's current
 * style. The selected annotation follows in one undo step: at once for a colour click, on release
 * for a drag, and after a quiet time for the wheel. Time comes from the harness's clock, which
 * moves only when a test advances it, so that quiet time can be checked to the millisecond. Undo
 * steps are counted before and after an action to show how often the document was written.
 */
#include "Editor/Views/StyleBar.h"

#include "Editor/EditorPalette.h"
#include "Editor/EditorShortcuts.h"
#include "UI/ColorPanelBridge.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/SegmentedControl.h"
#include "ViewsTestSupport.h"

#include <QColorDialog>
#include <QLabel>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

namespace {

using namespace std::chrono_literals;

// The bar works on the model and the colour panel that the base class owns, so TearDown drops it
// while both still exist.
class StyleBarTest : public EditorViewTest {
protected:
    // The base sets the light theme and palette before any widget is built. The capture is loaded
    // before the bar, because the tests add annotations to the current session and count its undo
    // steps.
    void SetUp() override {
        EditorViewTest::SetUp();
        h.loadedCapture(1000);
        bar = std::make_unique<StyleBar>(model(), colorPanel, nullptr);
        bar->show();
    }
    void TearDown() override { bar.reset(); }

    // Asks the widget style where it draws the knob, in the slider's own coordinates. The option
    // is filled by hand because QSlider::initStyleOption is protected. The answer depends on the
    // current range and value, so take it after the selection or tool has been set.
    QPoint handleCentre() {
        QSlider& slider = *bar->slider();
        QStyleOptionSlider option;
        option.initFrom(&slider);
        option.orientation = slider.orientation();
        option.minimum = slider.minimum();
        option.maximum = slider.maximum();
        option.sliderPosition = slider.sliderPosition();
        option.sliderValue = slider.value();
        option.subControls = QStyle::SC_All;
        return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
    }

    // Sends one wheel notch upwards: Qt counts in eighths of a degree, so 120 is 15 degrees.
    // sendEvent returns after the slider has handled the event, so the model's style can be read
    // straight away.
    void wheelUp() {
        QSlider& slider = *bar->slider();
        const QPointF at(slider.width() / 2.0, slider.height() / 2.0);
        QWheelEvent wheel(at, slider.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &wheel);
    }

    /// Moves the model's time on by `span` and lets what woke run.
    void pass(std::chrono::milliseconds span) {
        // The order matters: advancing the clock makes waiting work due, and settling then lets it
        // run before the caller checks anything.
        h.clock.advance(span);
        settle();
    }
    /// Moves time past the quiet time of every restyle started so far.
    void passQuietTime() { pass(EditorModel::restyleDelay); }

    std::unique_ptr<StyleBar> bar;
};

// The frame's size hint includes its shadow, so the margins are taken off before comparing with
// the visible panel's 653 by 44.
TEST_F(StyleBarTest, ThePanelIsTheIdealWidthOfTheBottomBarArrangements) {
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    const QSize hint = bar->sizeHint();
    EXPECT_EQ(hint.width() - shadow.left() - shadow.right(), 653);
    EXPECT_EQ(hint.height() - shadow.top() - shadow.bottom(), 44);
    EXPECT_EQ(bar->minimumSizeHint(), hint);
    // Laid out at that size, the controls sit 12 inside the panel's ends.
    bar->resize(hint);
    settle();
    // QRect's right() is the last column inside the rectangle. Both operands on the right-hand
    // side use it, so their difference is the true gap of 12, with no correction by one.
    EXPECT_EQ(bar->paletteDots().front()->geometry().left() - bar->panelRect().left(), 12);
    EXPECT_EQ(bar->panelRect().right() - bar->deleteButton()->geometry().right(), 12);
    EXPECT_EQ(bar->deleteButton()->geometry().center().y(), bar->panelRect().center().y());
}

// One row of the table below. An empty `selected` leaves the decision to the tool; otherwise the
// shape is added and selected while `tool` stays current.
struct RangeCase {
    const char* name;
    EditorTool tool;
    std::optional<AnnotationShape> selected;
    int low;
    int high;
    const char* accessibleName;
    bool fillEnabled;
};

// The telling rows set the selection against the tool. An arrow under the text tool must give 1 to
// 24, not the tool's 12 to 96, and a counter under the line tool must give the reverse.
TEST_F(StyleBarTest, TheSelectionDecidesTheSliderAndThePickerBeforeTheTool) {
    const std::vector<RangeCase> cases = {
        {"text tool, nothing selected", EditorTool::text, std::nullopt, 12, 96, "Text and number size", false},
        {"counter tool, nothing selected", EditorTool::counter, std::nullopt, 12, 96, "Text and number size", false},
        {"ellipse tool, nothing selected", EditorTool::ellipse, std::nullopt, 1, 24, "Line width", true},
        {"an arrow under the text tool", EditorTool::text, arrow({1, 1}, {50, 50}), 1, 24, "Line width", false},
        {"a rectangle under the arrow tool", EditorTool::arrow, rectangle(Rect(5, 5, 40, 40)), 1, 24, "Line width",
         true},
        {"an arrow under the rectangle tool", EditorTool::rectangle, arrow({1, 1}, {50, 50}), 1, 24, "Line width",
         false},
        {"a counter under the line tool", EditorTool::line, counter({30, 30}, 1), 12, 96, "Text and number size",
         false},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first lets a row without a selection be decided by its tool alone, whatever the
        // row before it selected.
        model().setSelectedAnnotationID(std::nullopt);
        model().setTool(c.tool);
        if (c.selected) model().setSelectedAnnotationID(add(*c.selected).id());
        EXPECT_EQ(bar->slider()->minimum(), c.low);
        EXPECT_EQ(bar->slider()->maximum(), c.high);
        EXPECT_EQ(bar->slider()->accessibleName(), QString::fromUtf8(c.accessibleName));
        EXPECT_EQ(bar->shapeStyle()->isEnabled(), c.fillEnabled);
        EXPECT_EQ(bar->deleteButton()->isEnabled(), c.selected.has_value());
    }
    // An undo that removes the selected annotation leaves the tool to decide.
    model().setTool(EditorTool::text);
    // add() makes exactly one undo step, so the single undo below takes the arrow away while its
    // id was the selected one. The maximum must then go from the arrow's 24 back to the text
    // tool's 96.
    model().setSelectedAnnotationID(add(arrow({1, 1}, {9, 9})).id());
    ASSERT_EQ(bar->slider()->maximum(), 24);
    model().edit([](AnnotationSession& s) { s.undo(); });
    EXPECT_EQ(bar->slider()->maximum(), 96);
}

// While the knob is held, only the model's style and the label move. The annotation is written
// once, on release, so a drag through many values costs one undo step.
TEST_F(StyleBarTest, ADragRestylesTheSelectionOnceWhenTheKnobIsReleased) {
    const Annotation box = add(rectangle(Rect(10, 10, 100, 80)), styleWith(4));
    model().setSelectedAnnotationID(box.id());
    const int before = currentUndoSteps();

    QSlider& slider = *bar->slider();
    // Measured after the selection, since that decides the range and value and so where the knob
    // stands.
    const QPoint start = handleCentre();
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, start);
    // Proves that the press hit the knob and not the groove; without that the moves below would
    // not drag it.
    ASSERT_TRUE(slider.isSliderDown());
    // Six moves of 6 pixels end at 36, the same point where the release happens, so the release
    // itself brings no new value.
    for (int dx = 6; dx <= 36; dx += 6) QTest::mouseMove(&slider, start + QPoint(dx, 0));
    const double dragged = model().style().lineWidth;
    EXPECT_GT(dragged, 4) << "the style follows the knob";
    EXPECT_EQ(bar->valueLabel()->text(), QString::number(int(dragged)));
    EXPECT_EQ(currentUndoSteps(), before) << "the annotation waits for the release";
    EXPECT_EQ(annotationWithID(box.id())->style.lineWidth, 4);

    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, start + QPoint(36, 0));
    EXPECT_EQ(currentUndoSteps(), before + 1);
    EXPECT_EQ(annotationWithID(box.id())->style.lineWidth, dragged);
    // A restyle still waiting from the moves would land here and add a second step.
    passQuietTime();
    EXPECT_EQ(currentUndoSteps(), before + 1) << "a drag leaves nothing waiting";
}

// The rectangle is added but not selected, so the drag has something it could wrongly restyle. An
// unchanged step count shows that the document was left alone.
TEST_F(StyleBarTest, ADragWithoutASelectionChangesOnlyTheStyle) {
    add(rectangle(Rect(10, 10, 100, 80)));
    const int before = currentUndoSteps();
    QSlider& slider = *bar->slider();
    const QPoint start = handleCentre();
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&slider, start + QPoint(30, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 0));
    EXPECT_GT(model().style().lineWidth, 4);
    EXPECT_EQ(currentUndoSteps(), before);
}

// Each notch changes the style at once but puts the restyle off again. Only the last value reaches
// the annotation, in a single undo step.
TEST_F(StyleBarTest, WheelStepsFollowLiveAndRestyleOnceAfterTheQuietTime) {
    const Annotation box = add(rectangle(Rect(10, 10, 100, 80)), styleWith(4));
    model().setSelectedAnnotationID(box.id());
    const int before = currentUndoSteps();
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i) {
        wheelUp();
        seen.push_back(model().style().lineWidth);
        // Each step starts the quiet time again: together they outlast it.
        pass(EditorModel::restyleDelay - 100ms);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_LT(4, seen[0]);
    EXPECT_LT(seen[0], seen[1]);
    EXPECT_LT(seen[1], seen[2]);
    EXPECT_EQ(currentUndoSteps(), before) << "nothing lands before the pause";
    EXPECT_EQ(annotationWithID(box.id())->style.lineWidth, 4);

    // The loop ended 100 ms short of the quiet time since the last notch. 99 ms more leaves it 1
    // ms short, and the final 1 ms completes it exactly.
    pass(100ms - 1ms);
    EXPECT_EQ(currentUndoSteps(), before) << "nothing lands before the quiet time is over";
    pass(1ms);
    EXPECT_EQ(currentUndoSteps(), before + 1) << "lands after the pause";
    EXPECT_EQ(annotationWithID(box.id())->style.lineWidth, seen[2]);
    passQuietTime();
    EXPECT_EQ(currentUndoSteps(), before + 1) << "once";
}

// A waiting restyle belongs to the annotation it was started for. The two widths, 4 and 2, differ
// so that a restyle landing on the wrong one would show.
TEST_F(StyleBarTest, AWaitingRestyleLandsOnItsAnnotationWhenTheSelectionMovesOn) {
    const Annotation first = add(rectangle(Rect(10, 10, 100, 80)), styleWith(4));
    const Annotation second = add(ellipse(Rect(200, 10, 100, 80)), styleWith(2));
    model().setSelectedAnnotationID(first.id());
    const int before = currentUndoSteps();
    wheelUp();
    const double width = model().style().lineWidth;
    // The clock does not move between the notch and the next check, so the new step can come only
    // from the change of selection.
    model().setSelectedAnnotationID(second.id());
    EXPECT_EQ(currentUndoSteps(), before + 1) << "at once, not after the pause";
    EXPECT_EQ(annotationWithID(first.id())->style.lineWidth, width);
    EXPECT_EQ(annotationWithID(second.id())->style.lineWidth, 2);
    // Lets the original quiet time run out, to show that the restyle that landed early does not
    // land again.
    passQuietTime();
    EXPECT_EQ(currentUndoSteps(), before + 1);
    EXPECT_EQ(annotationWithID(second.id())->style.lineWidth, 2);
}

// The undo count and the annotation lookup both read the current session only. The test therefore
// returns to the first tab before it checks that the restyle landed there.
TEST_F(StyleBarTest, AWaitingRestyleLandsWhenTheTabChanges) {
    const Annotation box = add(rectangle(Rect(10, 10, 100, 80)), styleWith(4));
    const Uuid firstTab = *model().selectedID();
    model().setSelectedAnnotationID(box.id());
    const int before = currentUndoSteps();
    wheelUp();
    const double width = model().style().lineWidth;
    const CaptureRecord other = h.addCapture(2000);
    h.reload();
    h.selectLoaded(other.id());
    h.selectLoaded(firstTab);
    EXPECT_EQ(currentUndoSteps(), before + 1);
    EXPECT_EQ(annotationWithID(box.id())->style.lineWidth, width);
}

TEST_F(StyleBarTest, FollowingTheModelNeverCommits) {
    // A counter moves the slider to the text range; a line width beyond the
    // line range is shown clamped. Neither writes the style or makes a step.
    const Annotation badge = add(counter({40, 40}, 1), styleWith(3, std::nullopt, 30));
    // 30 lies beyond the line range's top of 24, so the slider cannot show the real value. Writing
    // the shown value back would change the style from 30 to 24.
    model().setStyle([](AnnotationStyle& s) { s.lineWidth = 30; });
    const AnnotationStyle style = model().style();
    const int before = currentUndoSteps();
    model().setSelectedAnnotationID(badge.id());
    EXPECT_EQ(bar->slider()->maximum(), 96);
    model().setSelectedAnnotationID(std::nullopt);
    EXPECT_EQ(bar->slider()->value(), 24) << "shown clamped";
    // Moving the slider from code could have started a delayed restyle; by now it would have
    // landed and changed the step count.
    passQuietTime();
    EXPECT_EQ(model().style(), style);
    EXPECT_EQ(currentUndoSteps(), before);
}

// Unlike the slider, a dot writes to the selected annotation at once, so no time has to pass
// before the checks.
TEST_F(StyleBarTest, APaletteDotRestylesTheSelectionAndRingsOnlyItself) {
    const Annotation line = add(arrow({1, 1}, {60, 60}));
    model().setSelectedAnnotationID(line.id());
    const int before = currentUndoSteps();
    // The dots stand in the order of EditorPalette::colors, so index 4 names the same colour in
    // both.
    ColorDot* blue = bar->paletteDots()[4];
    QTest::mouseClick(blue, Qt::LeftButton);
    EXPECT_EQ(model().style().strokeColor, EditorPalette::colors[4]);
    EXPECT_EQ(annotationWithID(line.id())->style.strokeColor, EditorPalette::colors[4]);
    EXPECT_EQ(currentUndoSteps(), before + 1);
    for (std::size_t i = 0; i < bar->paletteDots().size(); ++i)
        EXPECT_EQ(bar->paletteDots()[i]->isSelected(), i == 4) << i;
    EXPECT_FALSE(bar->customDot()->isSelected());
    EXPECT_TRUE(blue->isChecked()) << "a click on the selected dot leaves it selected";
    // A plain checkable button would switch off on a second click; the dot has to stay checked.
    QTest::mouseClick(blue, Qt::LeftButton);
    EXPECT_TRUE(blue->isChecked());
    EXPECT_EQ(blue->accessibleName(), QStringLiteral("Blue"));
}

// The panel is shared between bars, and the bar whose custom dot was clicked last receives its
// colours.
TEST_F(StyleBarTest, TheColourPanelReportsOpaqueColoursToTheLatestHandler) {
    const Annotation line = add(arrow({1, 1}, {60, 60}));
    model().setSelectedAnnotationID(line.id());
    QTest::mouseClick(bar->customDot(), Qt::LeftButton);
    QColorDialog* panel = colorPanel.dialog();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    EXPECT_TRUE(panel->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_TRUE(panel->testOption(QColorDialog::NoButtons));
    EXPECT_FALSE(panel->testOption(QColorDialog::ShowAlphaChannel));
    // rgba() compares 8 bits per channel, so rounding of the fractions does not matter.
    EXPECT_EQ(panel->currentColor().rgba(), QColor::fromRgbF(0.92f, 0.2f, 0.2f).rgba())
        << "preselected: the stroke colour, opaque";

    // Emitting the signal stands in for a choice in the dialog. The alpha of 128 must be replaced
    // by 1, while 51 / 255 gives the red of 0.2 and 153 / 255 the blue of 0.6.
    Q_EMIT panel->currentColorChanged(QColor(51, 102, 153, 128));
    const RGBAColor chosen = model().style().strokeColor;
    EXPECT_DOUBLE_EQ(chosen.alpha, 1);
    EXPECT_NEAR(chosen.red, 0.2, 1e-6);
    EXPECT_NEAR(chosen.blue, 0.6, 1e-6);
    EXPECT_TRUE(bar->customDot()->isSelected());
    for (ColorDot* dot : bar->paletteDots()) EXPECT_FALSE(dot->isSelected());

    // Another model's bar takes the panel: later changes reach it alone.
    EditorHarness other;
    // Both bars are given the same bridge. The click below hands the panel over, after which the
    // first model must keep the colour chosen earlier.
    StyleBar otherBar(*other.model, colorPanel, nullptr);
    QTest::mouseClick(otherBar.customDot(), Qt::LeftButton);
    Q_EMIT panel->currentColorChanged(QColor(0, 255, 0));
    EXPECT_EQ(other.model->style().strokeColor, (RGBAColor{0, 1, 0, 1}));
    EXPECT_EQ(model().style().strokeColor, chosen);
    panel->hide();
}

// The diameter runs linearly over the slider's range. A width of 12.5 is 11.5 of the 23 steps from
// 1 to 24, which is half, so it gives 4 + 5 = 9 pixels. The label shows it as 12, not 13.
TEST_F(StyleBarTest, ThePreviewRunsFromFourToFourteenPixels) {
    struct Case {
        double lineWidth;
        qreal diameter;
        const char* label;
    };
    for (const Case& c : {Case{1, 4, "1"}, Case{24, 14, "24"}, Case{12.5, 4 + 11.5 / 23 * 10, "12"}}) {
        model().setStyle([&](AnnotationStyle& s) { s.lineWidth = c.lineWidth; });
        EXPECT_DOUBLE_EQ(bar->preview()->diameter(), c.diameter) << c.lineWidth;
        EXPECT_EQ(bar->valueLabel()->text(), QString::fromUtf8(c.label));
    }
    // Under the text tool the preview is scaled over 12 to 96, so a font size of 96 also gives the
    // full 14 pixels.
    model().setTool(EditorTool::text);
    model().setStyle([](AnnotationStyle& s) { s.fontSize = 96; });
    EXPECT_DOUBLE_EQ(bar->preview()->diameter(), 14);
}

TEST_F(StyleBarTest, OutlineOrFillFollowsAndSetsTheModel) {
    // The picker is enabled only where the shape can be filled, so a fillable tool is set before a
    // segment is clicked.
    model().setTool(EditorTool::rectangle);
    EXPECT_EQ(bar->shapeStyle()->selectedIndex(), 0);
    bar->shapeStyle()->segment(1)->click();
    EXPECT_TRUE(model().fillShapes());
    EXPECT_EQ(bar->shapeStyle()->accessibleName(), QStringLiteral("Shape style"));
    model().setShapeFill(false);
    EXPECT_EQ(bar->shapeStyle()->selectedIndex(), 0);
}

// Adding an annotation does not select it, so the button starts disabled. One click removes the
// shape, clears the selection and disables the button again, as a single undo step.
TEST_F(StyleBarTest, DeleteRemovesTheSelectionInOneStepAndClearsIt) {
    const Annotation box = add(rectangle(Rect(10, 10, 40, 40)));
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    model().setSelectedAnnotationID(box.id());
    ASSERT_TRUE(bar->deleteButton()->isEnabled());
    const int before = currentUndoSteps();
    QTest::mouseClick(bar->deleteButton(), Qt::LeftButton);
    EXPECT_FALSE(annotationWithID(box.id()));
    EXPECT_FALSE(model().selectedAnnotationID());
    EXPECT_EQ(currentUndoSteps(), before + 1);
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    EXPECT_EQ(bar->deleteButton()->toolTip(), QStringLiteral("Delete selected annotation (Backspace)"));
    // The same text is built from the shortcut table, which ties the tooltip to the key that is
    // actually bound.
    EXPECT_EQ(bar->deleteButton()->toolTip(),
              QStringLiteral("Delete selected annotation (%1)")
                  .arg(EditorShortcuts::text(EditorShortcuts::Command::deleteSelection)));
}

// Qt::TabFocus lets the Tab key reach a control but keeps a click from giving it focus, so the
// canvas goes on receiving keys.
TEST_F(StyleBarTest, AClickOnAControlLeavesTheKeyFocusWhereItWas) {
    std::vector<QWidget*> controls(bar->paletteDots().begin(), bar->paletteDots().end());
    for (QWidget* w : std::initializer_list<QWidget*>{bar->customDot(), bar->slider(), bar->shapeStyle()->segment(0),
                                                      bar->shapeStyle()->segment(1), bar->deleteButton()})
        controls.push_back(w);
    for (QWidget* control : controls) EXPECT_EQ(control->focusPolicy(), Qt::TabFocus);

    QWidget window;
    auto* canvas = new QWidget(&window);
    canvas->setFocusPolicy(Qt::StrongFocus);
    bar->setParent(&window);
    window.show();
    // hasFocus() is true only inside the active window, so the window is activated before the
    // canvas asks for focus.
    QApplication::setActiveWindow(&window);
    canvas->setFocus();
    ASSERT_TRUE(canvas->hasFocus());
    QTest::mouseClick(bar->paletteDots()[2], Qt::LeftButton);
    QTest::mouseClick(bar->slider(), Qt::LeftButton);
    EXPECT_TRUE(canvas->hasFocus());
    // A QWidget deletes its children, and `window` goes at the end of this scope. Detaching the
    // bar leaves the fixture's unique_ptr as its only owner.
    bar->setParent(nullptr);
}

} // namespace
