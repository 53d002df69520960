/*
 * Puts the converter's top bar through its idle, running and summary states and reads its widgets
 * back. Batch events are scripted and the clock is a fake one, so a test that wants progress sends
 * events, moves the clock by flushInterval and waits for the model's count before it looks at the
 * bar. Two tests build a second bar over a harness of their own, beside the one in the shown view.
 * The key tests at the end press keys in the window or a field and check the runs and cancels the
 * harness recorded.
 */
#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterOptionsView.h"
#include "Converter/Views/ConverterTopBar.h"
#include "Converter/Views/ListFooter.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/ToolbarSeparator.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>

namespace tavrelo::test {
namespace {

using ConverterTopBarFaces = ConverterViewTest;

// showRunning leaves three rows finished and a fourth started, so "3 of 10" also shows that a row
// still converting is not counted as processed.
TEST_F(ConverterTopBarFaces, RunningFaceCountsAgainstAllRows) {
    showRunning(h);
    show();
    app::ConverterTopBar* bar = view->topBar();
    EXPECT_EQ(bar->faces()->currentWidget(), bar->runningFace());
    EXPECT_EQ(bar->progressLabel()->text(), "3 of 10");
    EXPECT_EQ(bar->progressBar()->maximum(), 10);
    EXPECT_EQ(bar->progressBar()->value(), 3);
    EXPECT_EQ(bar->progressBar()->width(), 180);
    bar->cancelButton()->click();
    EXPECT_EQ(h.cancels, 1);
    expectNoMacTexts();
}

TEST_F(ConverterTopBarFaces, OneRowGivesMaximumOneAndTheTextKeepsItsWidth) {
    h.make();
    h.addAndWait({"/p/a.png"});
    show();
    h.model->start();
    EXPECT_EQ(view->topBar()->progressBar()->maximum(), 1);
    // Finishes the scripted stream and moves the clock, so the one-row run is over before the
    // second part begins.
    endRun(h);

    // A second harness has its own model, clock and sender. The bar made over it below stands
    // alone, outside the fixture's view, and is never shown.
    ConverterHarness ten;
    ten.make();
    ten.addAndWait(numberedPaths("/q", 10));
    app::ConverterTopBar bar(*ten.model);
    const auto rows = ten.model->rows();
    ten.model->start();
    std::set<int> widths;
    // Stops at 8, so the texts run from "1 of 10" to "8 of 10" and all have the same number of
    // characters; what is tested is that differing digits do not move the layout.
    for (int i = 0; i < 8; ++i) {
        ten.sender->send(BatchEvent::started(rows[std::size_t(i)].item.id));
        ten.sender->send(BatchEvent::finished(rows[std::size_t(i)].item.id, resultFor(rows[std::size_t(i)].item, "/o.webp")));
        // The clock is moved only once something sleeps on it, so that the move is what wakes the
        // pending flush. The wait after it makes sure the label shows this step before it is
        // measured.
        ASSERT_TRUE(runUntil([&] { return ten.clock->sleeping() >= 1; }));
        ten.clock->advance(app::ConverterModel::flushInterval);
        ASSERT_TRUE(runUntil([&] { return ten.model->processedCount() == i + 1; }));
        // The actual and the minimum width go into the same set. One entry at the end therefore
        // means that the two are equal and that neither changed over the eight steps.
        widths.insert(bar.progressLabel()->width());
        widths.insert(bar.progressLabel()->minimumWidth());
    }
    EXPECT_EQ(bar.progressLabel()->text(), "8 of 10");
    EXPECT_EQ(widths.size(), 1u) << "from 1 to 8 of 10 the text keeps one width";
    endRun(ten);
}

TEST_F(ConverterTopBarFaces, SummaryGroupFollowsTheSummary) {
    h.make();
    h.addAndWait({"/p/a.png", "/p/b.png"});
    show();
    app::ConverterTopBar* bar = view->topBar();
    EXPECT_EQ(bar->faces()->currentWidget(), bar->idleFace());
    // isVisibleTo asks whether the widget would show if the bar did, so the answer depends on the
    // group's own state and not on the window's.
    EXPECT_FALSE(bar->summaryText()->isVisibleTo(bar));
    EXPECT_FALSE(bar->summarySeparator()->isVisibleTo(bar));
    EXPECT_FALSE(bar->revealButton()->isVisibleTo(bar));

    const auto rows = h.model->rows();
    // The first three numbers of the summary are converted, failed and cancelled. With 0 converted
    // and 0 bytes in and out, the counts appear but the savings text and the reveal button stay
    // hidden.
    h.runScripted({BatchEvent::failed(rows[0].item.id, ConversionError::unreadableInput()),
                   BatchEvent::failed(rows[1].item.id, ConversionError::unreadableInput()),
                   BatchEvent::completed(BatchSummary{0, 2, 0, 0, 0, false, 1})});
    EXPECT_TRUE(bar->summaryText()->isVisibleTo(bar));
    EXPECT_EQ(bar->summaryText()->countsLabel()->text(), "0 converted, 2 failed");
    EXPECT_FALSE(bar->summaryText()->savingsLabel()->isVisibleTo(bar));
    EXPECT_TRUE(bar->summarySeparator()->isVisibleTo(bar));
    EXPECT_FALSE(bar->revealButton()->isVisibleTo(bar)) << "nothing written, nothing to show";
}

TEST_F(ConverterTopBarFaces, RevealButtonAndSummaryTextsOfTheModel) {
    showEveryStatus(h);
    show();
    app::ConverterTopBar* bar = view->topBar();
    ASSERT_TRUE(bar->revealButton()->isVisibleTo(bar));
    EXPECT_EQ(bar->revealButton()->toolTip(), "Show in File Manager");
    EXPECT_EQ(bar->summaryText()->countsLabel()->text(), app::ConverterTexts::summaryLines(*h.model->summary())[0]);
    // showEveryStatus ends with 600,000 bytes in and 252,000 out: 348,000 saved, and 348 / 600 is
    // 58%.
    EXPECT_EQ(bar->summaryText()->savingsLabel()->text(), "Saved 348 KB (-58%)");
    bar->revealButton()->click();
    EXPECT_EQ(h.revealed.size(), 1u);
    expectNoMacTexts();

    // The cancelled form.
    ConverterHarness c;
    c.make();
    c.addAndWait({"/p/a.png", "/p/b.png"});
    // Built before the run, so the bar has to take up the summary from the model's change and not
    // from its first reading.
    app::ConverterTopBar cancelledBar(*c.model);
    // The summary's flag is true here, and the text takes its "Cancelled:" form, with the 2
    // cancelled rows counted as not converted.
    c.runScripted({BatchEvent::cancelled(c.idAt(0)), BatchEvent::cancelled(c.idAt(1)),
                   BatchEvent::completed(BatchSummary{0, 0, 2, 0, 0, true, 1})});
    EXPECT_EQ(cancelledBar.summaryText()->countsLabel()->text(), "Cancelled: 0 converted, 2 not converted");
}

TEST_F(ConverterTopBarFaces, ButtonsEnablementAndConvertTooltipOverTheDisabledButton) {
    h.make();
    show();
    app::ConverterTopBar* bar = view->topBar();
    EXPECT_FALSE(bar->clearButton()->isEnabled());
    EXPECT_FALSE(bar->convertButton()->isEnabled());
    const QPoint middle = bar->convertButton()->rect().center();
    EXPECT_EQ(toolTipAt(bar->convertButton(), middle), QString()) << "an empty list gives no tooltip";

    // Holding the gate keeps the enumeration open, so the state while collecting can be checked
    // before releaseOne lets it end.
    h.gate->hold();
    h.model->add({"/p/a.png"});
    EXPECT_TRUE(h.model->isEnumerating());
    EXPECT_TRUE(bar->addButton()->isEnabled()) << "Add Images… stays enabled while collecting";
    h.gate->releaseOne();
    ASSERT_TRUE(runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_TRUE(bar->clearButton()->isEnabled());
    EXPECT_TRUE(bar->convertButton()->isEnabled());

    // One row is listed, so Convert was enabled just above; asking for an output folder without
    // naming one is enough to disable it again.
    app::ConverterSettings s = h.model->settings();
    s.useOutputFolder = true;
    h.model->setSettings(s);
    EXPECT_FALSE(bar->convertButton()->isEnabled());
    EXPECT_EQ(toolTipAt(bar->convertButton(), middle), "Choose an output folder first.");

    s.outputFolderPath = "relative/out";
    h.model->setSettings(s);
    EXPECT_FALSE(bar->convertButton()->isEnabled()) << "a relative folder counts as none";
    EXPECT_EQ(toolTipAt(bar->convertButton(), middle), "Choose an output folder first.");
    EXPECT_EQ(view->options()->folderLabel()->text(), "—");

    bar->clearButton()->click();
    EXPECT_TRUE(h.model->rows().empty());
}

using ConverterTopBarKeys = ConverterViewTest;

TEST_F(ConverterTopBarKeys, EscapeCancelsOnceDuringARun) {
    h.make();
    h.addAndWait({"/p/a.png"});
    show();
    activate();
    // The same key is pressed before and during the run, so the single cancel at the end can come
    // from the second press alone.
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(h.cancels, 0) << "no run, nothing to cancel";
    h.model->start();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(h.cancels, 1);
}

TEST_F(ConverterTopBarKeys, ReturnAndEnterStartOnlyWhenAllowedAndNotUnderTheSheet) {
    h.make();
    show();
    activate();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(h.runs.empty()) << "nothing listed";
    h.addAndWait({"/p/a.png"});

    // A preview in the model is what brings up the sheet, and setting it to nullopt takes it down.
    // The key then goes to the view itself, not to the sheet, so it is the window that must ignore
    // it.
    h.model->setPreview(app::ConverterModel::Preview{QStringLiteral("a.png")});
    ASSERT_TRUE(view->previewSheet() && view->previewSheet()->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_TRUE(h.runs.empty()) << "the sheet is up";
    h.model->setPreview(std::nullopt);
    activate();

    QTest::keyClick(view.get(), Qt::Key_Enter);
    ASSERT_EQ(h.runs.size(), 1u);
    // The first run has to end before Return is pressed again, since the second press is meant to
    // find the window idle with its row still listed.
    endRun(h);
    activate();
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(h.runs.size(), 2u);
}

TEST_F(ConverterTopBarKeys, ReturnRightAfterTypingAWidthConvertsWithIt) {
    h.make();
    h.addAndWait({"/p/a.png"});
    app::ConverterSettings s = h.model->settings();
    s.resizeKind = app::ResizeKind::maxWidth;
    h.model->setSettings(s);
    show();
    activate();
    QLineEdit* width = view->options()->widthField();
    width->setFocus();
    // Selecting the old text makes the typed digits replace it; otherwise 800 could be joined to a
    // width already there.
    width->selectAll();
    QTest::keyClicks(width, "800");
    // Nothing moves the focus away between typing and Return, so the key press itself has to bring
    // the typed width into the settings before the batch takes them.
    QTest::keyClick(width, Qt::Key_Return);
    ASSERT_EQ(h.runSettings.size(), 1u) << "Return started a batch at once";
    EXPECT_EQ(h.runSettings[0].options.resize, ResizeMode::maxWidth(800)) << "with the width just typed";
}

} // namespace
} // namespace tavrelo::test
