/*
 * Checks a vertical rail of tool buttons against the tool table and the editor model. One test
 * compares layout, symbols, names and tooltips with fixed expectations. The other changes the tool
 * from the model and by clicks, and counts the model's change signals to show that both sides stay
 * in step.
 */
#include "Editor/Views/ToolRail.h"

#include "UI/Kit/IconButton.h"
#include "ViewsHarness.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace tavrelo::app {
namespace {

using test::ViewsHarness;
using test::settle;

TEST(ToolRail, ElevenButtonsInToolOrderWithThreeDividersAndKeyedHelp) {
    ViewsHarness h;
    ToolRail rail(*h.model);
    rail.adjustSize();
    rail.show();
    // Matched by index with editorTools, so a new or moved tool needs the same change here.
    const char* symbols[] = {"cursorarrow", "arrow.up.right", "rectangle", "circle", "line.diagonal", "textformat",
                             "scribble", "1.circle", "rectangle.fill", "crop", "text.viewfinder"};
    // Starts below zero so that a first button at y 0 still counts as lower than the one before.
    int lastTop = -1;
    for (std::size_t i = 0; i < editorTools.size(); ++i) {
        IconButton* b = rail.button(editorTools[i].tool);
        EXPECT_EQ(b->symbol(), QString::fromLatin1(symbols[i]));
        EXPECT_EQ(b->size(), QSize(34, 32));
        EXPECT_GT(b->y(), lastTop) << "button " << i << " out of order";
        lastTop = b->y();
        EXPECT_EQ(b->accessibleName(), label(editorTools[i].tool));
        EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
    }
    // Dividers only after select, counter and crop.
    ASSERT_EQ(rail.dividers().size(), 3u);
    // The tools just above and just below each divider, from top to bottom.
    const std::pair<EditorTool, EditorTool> around[] = {{EditorTool::select, EditorTool::arrow},
                                                        {EditorTool::counter, EditorTool::redact},
                                                        {EditorTool::crop, EditorTool::recognizeText}};
    for (std::size_t i = 0; i < 3; ++i) {
        QWidget* d = rail.dividers()[i];
        EXPECT_GT(d->y(), rail.button(around[i].first)->y());
        EXPECT_LT(d->y(), rail.button(around[i].second)->y());
        EXPECT_EQ(d->width(), 20);
    }
    const std::pair<EditorTool, const char*> help[] = {{EditorTool::arrow, "Arrow (A)"},
                                                       {EditorTool::recognizeText, "Select text in the image (E)"},
                                                       {EditorTool::select, "Select and move (V)"},
                                                       {EditorTool::counter, "Numbering (N)"}};
    for (const auto& [tool, text] : help) EXPECT_EQ(rail.button(tool)->toolTip(), QString::fromUtf8(text));
}

TEST(ToolRail, FollowsTheModelAndAClickOnTheCurrentToolChangesNothing) {
    ViewsHarness h;
    ToolRail rail(*h.model);
    rail.adjustSize();
    rail.show();
    // Attached before the first click, so that a needless signal for the tool already current
    // would be counted.
    QSignalSpy changed(h.model.get(), &EditorModel::toolChanged);
    test::click(rail.button(EditorTool::arrow)); // the default tool
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(rail.button(EditorTool::arrow)->isActive());
    EXPECT_TRUE(rail.button(EditorTool::arrow)->isChecked());

    h.model->setTool(EditorTool::crop); // as a key on the canvas would
    for (const EditorToolInfo& info : editorTools) {
        EXPECT_EQ(rail.button(info.tool)->isActive(), info.tool == EditorTool::crop) << info.rawValue;
        EXPECT_EQ(rail.button(info.tool)->isChecked(), info.tool == EditorTool::crop) << info.rawValue;
    }
    test::click(rail.button(EditorTool::ellipse));
    EXPECT_EQ(h.model->tool(), EditorTool::ellipse);
    // One signal for crop, set on the model, and one for the click on ellipse; the click on arrow
    // added none.
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
} // namespace tavrelo::app
