/*
 * Checks what edits of the selected tab do to its undo history, the annotation selection, the open
 * text request and the scheduled draft save. Changes reach the session through the model's edit
 * call or through actions such as undo, removeCrop and commitText. Time is manual and no test here
 * advances it, so a scheduled save stays visible as a sleeper on the clock. Undo depth is measured
 * by undoing a copy of the session, which leaves the real one untouched.
 */
#include "EditorModelHarness.h"

#include "Editor/EditorPalette.h"
#include "Rendering/AnnotationRenderer.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using app::EditorTool;
using namespace std::chrono_literals;

TEST(EditorModelEditing, TheGatewayNotifiesAndSchedulesASaveForEveryCallOnASession) {
    LoadedEditor h;
    // Attached after the tab has loaded, so signals from loading are not counted.
    QSignalSpy sessions(h.model.get(), &app::EditorModel::sessionChanged);
    // Undo with nothing to undo: the document stays, observers still hear, a save is scheduled.
    h.model->undo();
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(sessions.at(0).at(0).value<Uuid>(), h.tab.id());
    EXPECT_EQ(h.clock.sleeping(), 1u);
    EXPECT_TRUE(h.session().document().isEmpty());

    // Each call is one undo step. The depth must stop at the cap, so the loop has to run at least
    // maximumUndoSteps times.
    for (int i = 0; i < 201; ++i) h.addRectangle(Rect(i, i, 5, 5));
    EXPECT_EQ(h.undoDepth(), AnnotationSession::maximumUndoSteps);
    EXPECT_EQ(h.clock.sleeping(), 1u); // one pending save per tab

    h.model->undo();
    ASSERT_TRUE(h.session().canRedo());
    // An apply that changes nothing must keep the redo steps; the real edit after it drops them.
    h.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument&) {}); });
    EXPECT_TRUE(h.session().canRedo());
    h.addRectangle();
    EXPECT_FALSE(h.session().canRedo());
}

TEST(EditorModelEditing, WithoutASessionAnEditDoesNothingAtAll) {
    EditorHarness h;
    const CaptureRecord a = h.addCapture(10);
    // The gate has to close before the reload, which selects the tab and starts its decode. The
    // tab is then selected but has no session, and the harness destructor reopens the gate.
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
    LoadedEditor h;
    // Gives every pass a selection to clear. In the redo pass the new rectangle has already
    // dropped the redo steps, so redo must clear the selection even with nothing to redo.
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
    // Taken after the crop and the rectangle are in place. From here removing the crop, deleting,
    // cropping again and discarding add one step each, which gives depth + 4.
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

TEST(EditorModelEditing, CommittingTextTrimsCreatesEditsOrRemovesAndAlwaysClearsTheRequest) {
    LoadedEditor h;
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
    // A copy, because text points into it and later edits change the document's own annotations.
    const Annotation made = h.annotations()[0];
    EXPECT_EQ(h.model->selectedAnnotationID(), made.id());
    const auto* text = made.shape.as<AnnotationShape::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->string, Text("word"));
    EXPECT_EQ(fieldsOf(text->frame), fieldsOf(Rect(Point{30, 40}, AnnotationRenderer::textSize("word", 30))));
    EXPECT_EQ(made.style, h.model->style());

    // Editing keeps the corner, sizes by the annotation's own font size.
    h.model->setSelectedAnnotationID(std::nullopt);
    // With nothing selected, the new size 10 must not reach the existing text, which is still
    // measured at 30 below. The request's point {0, 0} is ignored too: the frame stays at {30,
    // 40}.
    h.model->setStyle([](AnnotationStyle& s) { s.fontSize = 10; });
    commit(made.id(), "a longer text", {0, 0});
    const auto* edited = h.only(made.id()).shape.as<AnnotationShape::Text>();
    EXPECT_EQ(fieldsOf(edited->frame),
              fieldsOf(Rect(Point{30, 40}, AnnotationRenderer::textSize("a longer text", 30))));

    const Annotation box = h.addRectangle();
    const std::size_t depth = h.undoDepth();
    // An unknown annotation, one that is not text and an unchanged string must each leave the
    // history alone.
    commit(Uuid::random(), "ignored");
    commit(box.id(), "ignored");
    commit(made.id(), "a longer text");
    EXPECT_EQ(h.undoDepth(), depth);

    // Text that trims to nothing removes the annotation being edited as one step, leaving just the
    // rectangle.
    commit(made.id(), " \n ");
    EXPECT_EQ(h.annotations().size(), 1u);
    EXPECT_EQ(h.undoDepth(), depth + 1);
}

} // namespace
} // namespace tavrelo::test
