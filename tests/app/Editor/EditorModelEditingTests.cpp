#include "EditorModelHarness.h"

#include "Editor/EditorPalette.h"
#include "Rendering/AnnotationRenderer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using app::EditorTool;
using namespace std::chrono_literals;

/// A harness with one loaded, selected tab.
struct Loaded : EditorHarness {
    CaptureRecord tab = addCapture(10);
    Loaded() {
        reload();
        selectLoaded(tab.id());
        idle();
    }
    const AnnotationSession& session() const { return *model->currentSession(); }
    const std::vector<Annotation>& annotations() const { return *session().document().annotations; }
    const Annotation& only(const Uuid& id) const {
        for (const auto& a : annotations())
            if (a.id() == id) return a;
        throw std::runtime_error("no such annotation");
    }
    std::size_t undoDepth() const {
        AnnotationSession copy = session();
        std::size_t n = 0;
        while (copy.canUndo()) {
            copy.undo();
            ++n;
        }
        return n;
    }
};

TEST(EditorModelEditing, TheGatewayNotifiesAndSchedulesASaveForEveryCallOnASession) {
    Loaded h;
    QSignalSpy sessions(h.model.get(), &app::EditorModel::sessionChanged);
    // Undo with nothing to undo: the document stays, observers still hear, a save is scheduled.
    h.model->undo();
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(sessions.at(0).at(0).value<Uuid>(), h.tab.id());
    EXPECT_EQ(h.clock.sleeping(), 1u);
    EXPECT_TRUE(h.session().document().isEmpty());

    for (int i = 0; i < 201; ++i) h.addRectangle(Rect(i, i, 5, 5));
    EXPECT_EQ(h.undoDepth(), AnnotationSession::maximumUndoSteps);
    EXPECT_EQ(h.clock.sleeping(), 1u); // one pending save per tab

    h.model->undo();
    ASSERT_TRUE(h.session().canRedo());
    h.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument&) {}); });
    EXPECT_TRUE(h.session().canRedo());
    h.addRectangle();
    EXPECT_FALSE(h.session().canRedo());
}

TEST(EditorModelEditing, WithoutASessionAnEditDoesNothingAtAll) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    h.images.close();
    h.reload();
    ASSERT_EQ(h.model->selectedID(), a.id());
    QSignalSpy sessions(h.model.get(), &app::EditorModel::sessionChanged);
    bool ran = false;
    h.model->edit([&](AnnotationSession&) { ran = true; });
    h.model->undo();
    EXPECT_FALSE(ran);
    EXPECT_EQ(sessions.count(), 0);
    EXPECT_EQ(h.clock.sleeping(), 0u);
    // Committing a new text still selects what it would have made and clears the request.
    h.model->setTextRequest(app::TextEditRequest{Uuid::random(), {4, 4}, std::nullopt, Text("word")});
    h.model->commitText(*h.model->textRequest());
    EXPECT_TRUE(h.model->selectedAnnotationID().has_value());
    EXPECT_FALSE(h.model->textRequest().has_value());
}

TEST(EditorModelEditing, UndoRedoDeleteAndDiscardClearTheAnnotationSelectionRemoveCropKeepsIt) {
    Loaded h;
    const auto select = [&] { h.model->setSelectedAnnotationID(h.addRectangle().id()); };
    const std::pair<const char*, std::function<void()>> clearing[] = {
        {"undo", [&] { h.model->undo(); }},
        {"redo", [&] { h.model->redo(); }},
        {"delete", [&] { h.model->deleteSelectedAnnotation(); }},
        {"discard", [&] { h.model->discardAnnotations(); }},
    };
    for (const auto& [name, action] : clearing) {
        select();
        action();
        EXPECT_EQ(h.model->selectedAnnotationID(), std::nullopt) << name;
    }
    h.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(0, 0, 50, 50); }); });
    select();
    const std::size_t depth = h.undoDepth();
    h.model->removeCrop();
    EXPECT_TRUE(h.model->selectedAnnotationID().has_value());
    EXPECT_FALSE(h.session().document().crop.has_value());
    EXPECT_EQ(h.undoDepth(), depth + 1);

    // Delete is one step; discard with annotations and a crop is one step.
    h.model->deleteSelectedAnnotation();
    EXPECT_EQ(h.undoDepth(), depth + 2);
    h.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(0, 0, 50, 50); }); });
    h.model->discardAnnotations();
    EXPECT_TRUE(h.session().document().isEmpty());
    EXPECT_EQ(h.undoDepth(), depth + 4);
}

TEST(EditorModelEditing, StrokeColourRecolorsAFillOnlyWhereThereIsOneAndNeverARedaction) {
    const RGBAColor blue = app::EditorPalette::colors[4];
    const struct {
        const char* name;
        AnnotationShape shape;
        std::optional<RGBAColor> fill;
        RGBAColor strokeAfter;
        std::optional<RGBAColor> fillAfter;
        bool undoStep;
    } cases[] = {
        {"filled rectangle", rectangle(Rect(1, 1, 9, 9)), RGBAColor::kWhite, blue, blue, true},
        {"unfilled rectangle", rectangle(Rect(1, 1, 9, 9)), std::nullopt, blue, std::nullopt, true},
        {"redaction", redaction(Rect(1, 1, 9, 9)), RGBAColor::kBlack, RGBAColor::kRed, RGBAColor::kBlack, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded h;
        const Annotation a = annotation(c.shape, styleWith(4, c.fill));
        h.model->edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        });
        h.model->setSelectedAnnotationID(a.id());
        const std::size_t depth = h.undoDepth();
        QSignalSpy styles(h.model.get(), &app::EditorModel::styleChanged);
        h.model->setStrokeColor(blue);
        EXPECT_EQ(styles.count(), 1);
        EXPECT_EQ(h.model->style().strokeColor, blue);
        EXPECT_EQ(h.model->style().fillColor, std::nullopt); // the style had no fill
        EXPECT_EQ(h.only(a.id()).style.strokeColor, c.strokeAfter);
        EXPECT_EQ(h.only(a.id()).style.fillColor, c.fillAfter);
        EXPECT_EQ(h.undoDepth(), depth + (c.undoStep ? 1 : 0));
    }
}

TEST(EditorModelEditing, SetStyleNotifiesEvenWithoutAChange) {
    Loaded h;
    QSignalSpy styles(h.model.get(), &app::EditorModel::styleChanged);
    QSignalSpy sessions(h.model.get(), &app::EditorModel::sessionChanged);
    h.model->setStyle([](AnnotationStyle&) {});
    EXPECT_EQ(styles.count(), 1);
    EXPECT_EQ(sessions.count(), 0); // nothing selected: no edit
    h.model->setStyle([](AnnotationStyle& s) { s.lineWidth = 9; });
    EXPECT_EQ(h.model->style().lineWidth, 9);
}

TEST(EditorModelEditing, ShapeFillGivesASelectedRectangleItsOwnStrokeAndLeavesOtherShapes) {
    for (const bool isRectangle : {true, false}) {
        SCOPED_TRACE(isRectangle);
        Loaded h;
        const RGBAColor green = app::EditorPalette::colors[3];
        AnnotationStyle own = AnnotationStyle::kDefault;
        own.strokeColor = green;
        const Annotation a = annotation(isRectangle ? rectangle(Rect(1, 1, 9, 9)) : line({1, 1}, {9, 9}), own);
        h.model->edit([&](AnnotationSession& s) {
            s.apply([&](AnnotationDocument& d) { d.annotations.mutate().push_back(a); });
        });
        h.model->setSelectedAnnotationID(a.id());
        const std::size_t depth = h.undoDepth();
        QSignalSpy fills(h.model.get(), &app::EditorModel::fillShapesChanged);
        h.model->setShapeFill(true);
        EXPECT_TRUE(h.model->fillShapes());
        EXPECT_EQ(fills.count(), 1);
        EXPECT_EQ(h.only(a.id()).style.fillColor, isRectangle ? std::optional(green) : std::nullopt);
        EXPECT_EQ(h.undoDepth(), depth + (isRectangle ? 1 : 0));
        h.model->setShapeFill(true);
        EXPECT_EQ(fills.count(), 1);
        h.model->setShapeFill(false);
        EXPECT_EQ(h.only(a.id()).style.fillColor, std::nullopt);
    }
}

TEST(EditorModelEditing, StyleForANewAnnotationFillsOnlyFilledRectanglesAndEllipses) {
    EditorHarness h;
    h.model->setStyle([](AnnotationStyle& s) {
        s.fillColor = RGBAColor::kWhite; // never passed on
        s.lineWidth = 7;
    });
    for (const bool fill : {false, true}) {
        h.model->setShapeFill(fill);
        for (const auto& row : app::editorTools) {
            const AnnotationStyle s = h.model->styleFor(row.tool);
            const bool shape = row.tool == EditorTool::rectangle || row.tool == EditorTool::ellipse;
            EXPECT_EQ(s.fillColor, fill && shape ? std::optional(RGBAColor::kRed) : std::nullopt)
                << row.rawValue << fill;
            EXPECT_EQ(s.lineWidth, 7);
            EXPECT_EQ(s.strokeColor, RGBAColor::kRed);
        }
    }
}

TEST(EditorModelEditing, LiveColoursRestyleTheAnnotationSelectedWhenTheyBeganInOneStep) {
    const RGBAColor colours[] = {app::EditorPalette::colors[1], app::EditorPalette::colors[2],
                                 app::EditorPalette::colors[4]};
    for (const bool otherSelectedMeanwhile : {false, true}) {
        SCOPED_TRACE(otherSelectedMeanwhile);
        Loaded h;
        const Annotation first = h.addRectangle(Rect(1, 1, 9, 9));
        const Annotation second = h.addRectangle(Rect(20, 20, 9, 9));
        h.model->setSelectedAnnotationID(first.id());
        const std::size_t depth = h.undoDepth();
        for (const RGBAColor& c : colours) {
            h.model->setStrokeColorLive(c);
            EXPECT_EQ(h.model->style().strokeColor, c);
            EXPECT_EQ(h.only(first.id()).style.strokeColor, RGBAColor::kRed);
            h.clock.advance(100ms);
            settle();
        }
        if (otherSelectedMeanwhile) {
            // Selecting another annotation lands the pending colour where it belongs, at once.
            h.model->setSelectedAnnotationID(second.id());
            EXPECT_EQ(h.only(first.id()).style.strokeColor, colours[2]);
        }
        h.clock.advance(300ms);
        settle();
        EXPECT_EQ(h.only(first.id()).style.strokeColor, colours[2]);
        EXPECT_EQ(h.only(second.id()).style.strokeColor, RGBAColor::kRed);
        EXPECT_EQ(h.undoDepth(), depth + 1);
        h.clock.advance(1s);
        settle();
        EXPECT_EQ(h.undoDepth(), depth + 1);
    }
}

TEST(EditorModelEditing, APendingLiveColourLandsBeforeAnUndo) {
    Loaded h;
    const Annotation a = h.addRectangle();
    h.model->setSelectedAnnotationID(a.id());
    h.model->setStrokeColorLive(RGBAColor::kBlack);
    h.model->undo(); // undoes the restyle, not the rectangle
    EXPECT_EQ(h.only(a.id()).style.strokeColor, RGBAColor::kRed);
    h.clock.advance(1s);
    settle();
    EXPECT_EQ(h.only(a.id()).style.strokeColor, RGBAColor::kRed);
    EXPECT_EQ(h.annotations().size(), 1u);
}

TEST(EditorModelEditing, CommittingTextTrimsCreatesEditsOrRemovesAndAlwaysClearsTheRequest) {
    Loaded h;
    const auto commit = [&](std::optional<Uuid> annotation, const char* text, Point at = {30, 40}) {
        h.model->setTextRequest(app::TextEditRequest{Uuid::random(), at, annotation, Text(text)});
        h.model->commitText(*h.model->textRequest());
        EXPECT_FALSE(h.model->textRequest().has_value()) << text;
    };

    commit(std::nullopt, "  \n");
    EXPECT_TRUE(h.annotations().empty());
    EXPECT_FALSE(h.model->selectedAnnotationID().has_value());

    h.model->setStyle([](AnnotationStyle& s) { s.fontSize = 30; });
    commit(std::nullopt, " word ");
    ASSERT_EQ(h.annotations().size(), 1u);
    const Annotation made = h.annotations()[0];
    EXPECT_EQ(h.model->selectedAnnotationID(), made.id());
    const auto* text = made.shape.as<AnnotationShape::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->string, Text("word"));
    EXPECT_EQ(fieldsOf(text->frame), fieldsOf(Rect(Point{30, 40}, AnnotationRenderer::textSize("word", 30))));
    EXPECT_EQ(made.style, h.model->style());

    // Editing keeps the corner, sizes by the annotation's own font size.
    h.model->setSelectedAnnotationID(std::nullopt);
    h.model->setStyle([](AnnotationStyle& s) { s.fontSize = 10; });
    commit(made.id(), "a longer text", {0, 0});
    const auto* edited = h.only(made.id()).shape.as<AnnotationShape::Text>();
    EXPECT_EQ(fieldsOf(edited->frame),
              fieldsOf(Rect(Point{30, 40}, AnnotationRenderer::textSize("a longer text", 30))));

    const Annotation box = h.addRectangle();
    const std::size_t depth = h.undoDepth();
    commit(Uuid::random(), "ignored");
    commit(box.id(), "ignored");
    commit(made.id(), "a longer text");
    EXPECT_EQ(h.undoDepth(), depth);

    commit(made.id(), " \n ");
    EXPECT_EQ(h.annotations().size(), 1u);
    EXPECT_EQ(h.undoDepth(), depth + 1);
}

} // namespace
} // namespace tavrelo::test
