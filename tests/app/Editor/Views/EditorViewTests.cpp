/*
 * Runs the whole editor window over the harness's model and checks that it follows the model:
 * which page shows, where the floating panels sit, and when dialogs, notices and the update banner
 * come and go. Tests change the model or click a control, let the event loop settle, then read
 * widgets and model. Image loading, recognition and rendering are controlled by the harness, so a
 * test can stop in an intermediate state or force a failure. The last test walks the Tab order
 * across all areas of the window.
 */
#include "Editor/Views/EditorView.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "Editor/Views/UpdateBanner.h"

#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/Canvas/AnnotationCanvasView.h"
#include "Editor/Views/DragOutButton.h"
#include "Editor/Views/EditorTopBar.h"
#include "Editor/Views/RecognizedTextSheet.h"
#include "Editor/Views/StyleBar.h"
#include "Editor/Views/TabStrip.h"
#include "Editor/Views/TextEntryDialog.h"
#include "Editor/Views/ToolRail.h"
#include "Editor/Views/ZoomControl.h"
#include "UI/Kit/EmptyState.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "ViewsHarness.h"
#include "support/AccessibleTree.h"
#include "support/VisibleTexts.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tavrelo::app {
namespace {

using test::settle;
using test::ViewsHarness;

// A harness with a shown window over it. The default width of 1100 is one at which the style bar
// and zoom pill share a row, so tests of other arrangements pass their own size.
struct ViewFixture : ViewsHarness {
    std::unique_ptr<EditorView> view;
    explicit ViewFixture(QSize size = {1100, 711}) {
        view = std::make_unique<EditorView>(*model, updates, appearance, AppAppearance::system, viewServices(),
                                            openSettings());
        view->resize(size);
        view->show();
        settle();
    }
    // The view was built on references into the base, so it has to be destroyed before the base
    // is.
    ~ViewFixture() { view.reset(); }
    void expectNoMacTexts(const char* state) {
        // Looks at texts visible right now, so it has to be called again in each state. Comparing
        // with an empty list makes a failure print the offending texts.
        EXPECT_EQ(test::visibleTextsNamingTheMac(view.get()), QStringList()) << state;
    }
};

// Finds a button by its role, because the order of buttons in a message box depends on the
// platform's style. Returns null when no button has the role, so callers assert before they click.
QAbstractButton* buttonWithRole(QMessageBox* box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == role) return b;
    return nullptr;
}

TEST(EditorView, ContentStateFollowsTheModelAndPanelsShowOnlyWithASession) {
    ViewFixture f;
    EXPECT_EQ(f.view->contentState(), EditorContentState::empty);
    EXPECT_FALSE(f.view->toolRail()->isVisible());
    EXPECT_TRUE(f.view->emptyState()->isVisible());
    EXPECT_EQ(f.view->emptyState()->titleLabel()->text(), QStringLiteral("No screenshots yet"));
    EXPECT_TRUE(f.view->emptyState()->actionButton()->isProminent());
    test::click(f.view->emptyState()->actionButton());
    EXPECT_EQ(f.capturesStarted, 1);
    f.expectNoMacTexts("empty");

    // Tabs without a selection: the spinner.
    f.images.close();
    // The image gate was closed just before this, so selecting the capture further down stays in
    // the loading state until the gate opens.
    const CaptureRecord shown = f.addCapture(200, 640, 480);
    f.reload();
    // Tabs exist but none is chosen. That counts as loading, not as empty, so the invitation to
    // take a first screenshot does not show.
    f.model->select(std::nullopt);
    settle();
    EXPECT_EQ(f.view->contentState(), EditorContentState::loading);
    EXPECT_TRUE(f.view->spinnerPage()->isVisible());
    EXPECT_FALSE(f.view->panelsShown());

    // The moment a load finishes the canvas shows; the panels wait for the session.
    std::vector<std::pair<EditorContentState, bool>> seenAtLoad;
    // Qt calls slots in the order they were connected, so this one runs after those the view
    // connected in its constructor, and records what the view has already made of the change.
    QObject::connect(f.model.get(), &EditorModel::loadStateChanged, f.view.get(), [&] {
        if (f.model->currentLoadState() == ImageLoadState::loaded)
            seenAtLoad.emplace_back(f.view->contentState(), f.view->panelsShown());
    });
    f.model->select(shown.id());
    settle();
    EXPECT_EQ(f.view->contentState(), EditorContentState::loading);
    f.images.open();
    // The loaded state comes before the session, so waiting for the load state alone would be too
    // early for the panel checks below.
    test::runUntil([&] { return f.model->currentSession() != nullptr; });
    settle();
    ASSERT_FALSE(seenAtLoad.empty());
    // Only the first record matters: at that moment the canvas is up and the panels are not.
    EXPECT_EQ(seenAtLoad.front(), std::make_pair(EditorContentState::canvas, false));
    EXPECT_EQ(f.view->contentState(), EditorContentState::canvas);
    EXPECT_TRUE(f.view->canvas()->isVisible());
    EXPECT_TRUE(f.view->panelsShown());
    EXPECT_TRUE(f.view->toolRail()->isVisible());
    EXPECT_TRUE(f.view->styleBar()->isVisible());
    EXPECT_TRUE(f.view->zoomPill()->isVisible());
    f.expectNoMacTexts("canvas");

    // A tab whose file is gone.
    const CaptureRecord gone = test::watcherRecord(100, f.dir.file("gone.png"));
    // The record names a path where this test has written no file, so loading it fails and the tab
    // turns unavailable.
    f.history->records.push_back(gone);
    f.reload();
    f.selectLoaded(gone.id());
    settle();
    EXPECT_EQ(f.view->contentState(), EditorContentState::unavailable);
    EXPECT_FALSE(f.view->toolRail()->isVisible());
    EXPECT_FALSE(f.view->styleBar()->isVisible());
    EXPECT_FALSE(f.view->zoomPill()->isVisible());
    EXPECT_EQ(f.view->unavailableState()->titleLabel()->text(), QStringLiteral("Not available"));
    EXPECT_EQ(f.view->unavailablePath()->text(), QString::fromStdString(f.dir.file("gone.png")));
    EXPECT_EQ(f.view->unavailableState()->descriptionLabel()->text(),
              QStringLiteral("The file was moved or deleted outside Tavrelo. Other tabs keep working."));
    // Nothing can be done about a missing file from here, so this page offers no button, unlike
    // the empty one.
    EXPECT_EQ(f.view->unavailableState()->actionButton(), nullptr);
    f.expectNoMacTexts("unavailable");

    // Back to the loaded tab: the canvas fits anew.
    f.model->select(shown.id());
    settle();
    EXPECT_EQ(f.view->contentState(), EditorContentState::canvas);
    EXPECT_TRUE(f.view->toolRail()->isVisible());
}

TEST(EditorView, BottomBarArrangementThresholds) {
    constexpr int W = 653;
    // Tests both sides of each limit. For a style bar 653 wide, arrangement 1 starts at 653 + 528
    // = 1181 and arrangement 2 at 653 + 340 = 993; anything narrower gets 3. So 980 gives 3, 1100
    // gives 2 and 1400 gives 1.
    const std::pair<int, int> cases[] = {{W + 528, 1}, {W + 527, 2}, {W + 340, 2}, {W + 339, 3}, {980, 3},
                                         {1100, 2},    {1400, 1}};
    for (const auto& [available, expected] : cases)
        EXPECT_EQ(bottomBarArrangement(available, W), expected) << available;
}

TEST(EditorView, BottomBarTakesTheArrangementOfTheWindowWidth) {
    struct Case {
        int width;
        int arrangement;
    };
    for (const Case c : {Case{980, 3}, Case{1100, 2}, Case{1400, 1}}) {
        ViewFixture f(QSize(c.width, 711));
        f.loadedCapture(100);
        QWidget* styleBar = f.view->styleBar();
        QWidget* zoomPill = f.view->zoomPill();
        // The panels appear only with the session, and their geometry is valid only once the
        // layout has run.
        settle();
        // The style bar's ideal panel width decides; it is 653 by its parts.
        ASSERT_EQ(EditorView::panelSize(styleBar).width(), 653);
        ASSERT_EQ(EditorView::panelSize(zoomPill), QSize(236, 36));
        EXPECT_EQ(f.view->arrangement(), c.arrangement) << c.width;
        const QWidget* area = f.view->contentArea();
        // The widgets are larger than the panels they draw, since they include room for the
        // shadow. Distances are measured from the visible panel, so the shadow margins come off
        // first.
        const QRect style = styleBar->geometry().marginsRemoved(FloatingPanelFrame::shadowMargins());
        const QRect pill = zoomPill->geometry().marginsRemoved(FloatingPanelFrame::shadowMargins());
        // QRect::right() is the last pixel inside, one less than the edge, hence the + 1. In an
        // area 1100 wide the pill's edge has to be at 1084. The same holds for bottom() below.
        EXPECT_EQ(pill.right() + 1, area->width() - 16) << c.width;
        switch (c.arrangement) {
        case 1:
            // Compares the free space on the two sides. An odd remainder cannot be split evenly:
            // 1400 - 653 leaves 747, which is 373 and 374, so a difference of one is accepted.
            EXPECT_LE(std::abs(style.left() - (area->width() - 1 - style.right())), 1) << "centred";
            EXPECT_EQ(style.bottom(), pill.bottom());
            break;
        case 2:
            EXPECT_EQ(style.left(), 76);
            EXPECT_EQ(style.bottom(), pill.bottom());
            break;
        default:
            EXPECT_EQ(style.left(), 76);
            // The pill gets a row of its own here, with 10 free pixels between its lower edge and
            // the top of the style bar.
            EXPECT_EQ(pill.bottom() + 1 + 10, style.top()) << "the pill above the style bar";
            break;
        }
        EXPECT_EQ(style.bottom() + 1, area->height() - 16);
        EXPECT_TRUE(styleBar->isVisible());
        EXPECT_TRUE(zoomPill->isVisible());
        // The rail: 16 from the left, centred vertically.
        const QRect rail = f.view->toolRail()->geometry().marginsRemoved(FloatingPanelFrame::shadowMargins());
        EXPECT_EQ(rail.left(), 16);
        // Halving an odd height rounds, so the centre may be off by one pixel.
        EXPECT_LE(std::abs(rail.center().y() - area->height() / 2), 1);
    }
}

TEST(EditorView, TextEntryAddsUpdatesAndCancels) {
    ViewFixture f;
    f.loadedCapture(100);
    // No annotation id in the request means new text, and the dialog offers Add. The request
    // further down carries an id and turns the same dialog into Update.
    const TextEditRequest fresh{Uuid::random(), Point{20, 30}, std::nullopt, Text()};
    f.model->setTextRequest(fresh);
    settle();
    TextEntryDialog* dialog = f.view->textEntry();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->commitButton()->text(), QStringLiteral("Add"));
    EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("Text"));
    dialog->field()->setText(QStringLiteral("Hello"));
    test::click(dialog->commitButton());
    EXPECT_FALSE(dialog->isVisible());
    // The dialog has to clear the request as it closes; a request left in the model would still
    // stand for an open entry.
    EXPECT_EQ(f.model->textRequest(), std::nullopt);
    const auto& annotations = *f.model->currentSession()->document().annotations;
    ASSERT_EQ(annotations.size(), 1u);
    // as() gives null for a shape of another kind, so this also proves that a text was added and
    // not something else.
    const auto* text = annotations[0].shape.as<AnnotationShape::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->string.toQString(), QStringLiteral("Hello"));

    const TextEditRequest editing{Uuid::random(), Point{20, 30}, annotations[0].id(), Text::fromQString("Hello")};
    f.model->setTextRequest(editing);
    settle();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->commitButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("Hello"));
    // Escape has to clear the request just as committing does, but leave the document as it was:
    // still one annotation.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(f.model->textRequest(), std::nullopt);
    EXPECT_EQ(f.model->currentSession()->document().annotations->size(), 1u);
}

TEST(EditorView, DiscardIsOneUndoStepAndClearsTheSelection) {
    ViewFixture f;
    f.loadedCapture(100);
    const Annotation a = f.addRectangle();
    // The rectangle and the crop are two separate edits. Discard has to remove both in one step,
    // so that the single undo at the end brings both back.
    f.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(0, 0, 100, 80); }); });
    f.model->setSelectedAnnotationID(a.id());
    f.view->topBar()->discardAction()->trigger();
    settle();
    QMessageBox* box = f.view->discardBox();
    ASSERT_TRUE(box->isVisible());
    // The view keeps a flag beside the box. Both ways out, Cancel and Discard, have to reset it.
    EXPECT_TRUE(f.view->isConfirmingDiscard());
    EXPECT_EQ(box->text(), QStringLiteral("Discard all annotations in this tab?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("The original screenshot is not affected. You can undo this."));

    // Cancel changes nothing and resets the flag.
    QAbstractButton* cancel = buttonWithRole(box, QMessageBox::RejectRole);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    settle();
    EXPECT_FALSE(f.view->isConfirmingDiscard());
    EXPECT_EQ(f.model->currentSession()->document().annotations->size(), 1u);

    // The same box is used a second time, so it must open again properly after having been
    // cancelled.
    f.view->topBar()->discardAction()->trigger();
    settle();
    QAbstractButton* discard = buttonWithRole(box, QMessageBox::DestructiveRole);
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->text(), QStringLiteral("Discard"));
    discard->click();
    settle();
    EXPECT_FALSE(f.view->isConfirmingDiscard());
    EXPECT_TRUE(f.model->currentSession()->document().isEmpty());
    // The selected rectangle is gone from the document, so the selection must not keep its id.
    EXPECT_EQ(f.model->selectedAnnotationID(), std::nullopt);
    f.model->undo();
    EXPECT_EQ(f.model->currentSession()->document().annotations->size(), 1u);
    EXPECT_TRUE(f.model->currentSession()->document().crop.has_value());
}

TEST(EditorView, ErrorShowsTheMessageVerbatimAndOkClearsIt) {
    ViewFixture f;
    f.loadedCapture(100);
    f.renderFails = true;
    // Copying has to render the edited image first, so the forced render failure makes it return
    // false and leaves an error message in the model.
    const bool copied = test::runUntilDone(f.model->copyResult());
    EXPECT_FALSE(copied);
    settle();
    ASSERT_TRUE(f.model->errorMessage().has_value());
    QMessageBox* box = f.view->errorBox();
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("Error"));
    // Compared with the model's own message and not with a literal, so a change of wording there
    // does not break this test, while added or shortened text in the box does.
    EXPECT_EQ(box->informativeText(), *f.model->errorMessage());
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
    // The click has to clear the message in the model, not merely hide the box; otherwise the
    // error would still be pending.
    box->buttons()[0]->click();
    settle();
    EXPECT_EQ(f.model->errorMessage(), std::nullopt);
    EXPECT_FALSE(box->isVisible());
}

TEST(EditorView, TheRecognizedTextSheetOpensOncePerResultAndClosingClearsIt) {
    ViewFixture f;
    f.loadedCapture(100);
    // Takes one recognition from request to result. It waits until the request has reached the
    // fake recognizer before answering, since an answer needs a waiting request, then waits for
    // the model to take the result.
    const auto recognize = [&](const char* text) {
        f.model->recognizeText(std::nullopt);
        test::runUntil([&] { return f.recognition.textWaiting() == 1; });
        RecognizedText result;
        result.lines.push_back({Text(text), QRectF(0, 0, 10, 10), 1});
        f.recognition.answerText(result);
        test::runUntil([&] { return f.model->recognizedText().has_value(); });
        settle();
    };
    recognize("first");
    RecognizedTextSheet* first = f.view->recognizedTextSheet();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowModality(), Qt::WindowModal);
    EXPECT_EQ(first->result().text, QStringLiteral("first"));
    // Closing from the window's side: the sheet has to clear the model's result, so that the next
    // result counts as a new one.
    first->reject();
    settle();
    EXPECT_EQ(f.model->recognizedText(), std::nullopt);

    recognize("second");
    // The sheet is fetched again because a new result may come with a new sheet; the earlier
    // pointer is not used after its sheet was closed.
    RecognizedTextSheet* second = f.view->recognizedTextSheet();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->result().text, QStringLiteral("second"));
    EXPECT_TRUE(second->isVisible());
    // Cleared by the model: the sheet closes.
    f.model->clearRecognizedText();
    settle();
    EXPECT_FALSE(second->isVisible());
}

TEST(EditorView, TheNoticeSlidesInAtTheTopCentreAndLeavesWithTheModelsNotice) {
    ViewFixture f;
    f.loadedCapture(100);
    f.model->redactSensitiveData();
    test::runUntil([&] { return f.recognition.regionsWaiting() == 1; });
    // One region found is enough for the model to post a notice.
    f.recognition.answerRegions(std::vector<SensitiveRegion>{SensitiveRegion{SensitiveDataKind::email, QRect(10, 10, 80, 12)}});
    test::runUntil([&] { return f.model->sensitiveDataNotice().has_value(); });
    settle();
    QWidget* notice = f.view->notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // The notice slides in, so its position is read only once it rests 14 pixels below the top of
    // the content area. The outcome of this wait is not looked at, and the expectation after it
    // reports a notice that stops elsewhere.
    test::runUntil([&] {
        return notice->geometry().marginsRemoved(FloatingPanelFrame::shadowMargins()).top() == 14;
    });
    const QRect panel = notice->geometry().marginsRemoved(FloatingPanelFrame::shadowMargins());
    EXPECT_EQ(panel.top(), 14);
    EXPECT_LE(std::abs(panel.left() - (f.view->contentArea()->width() - 1 - panel.right())), 1) << "centred";
    f.model->clearSensitiveDataNotice();
    // Leaving takes time as well, so the notice may still be visible right after the model has
    // dropped it.
    test::runUntil([&] { return !notice->isVisible(); });
    EXPECT_FALSE(notice->isVisible());
}

TEST(EditorView, UpdateBannerShowsOnlyWhenAnUpdateIsReady) {
    ViewFixture f;
    EXPECT_EQ(f.updates.state().kind(), UpdateState::Kind::idle);
    EXPECT_FALSE(f.view->bannerRow()->isVisible());
    // The window is already open and idle, so the banner has to appear through the controller's
    // change of state.
    f.updateReady(QStringLiteral("2.1"));
    settle();
    EXPECT_TRUE(f.view->bannerRow()->isVisible());
    auto* banner = qobject_cast<UpdateBanner*>(f.view->updateBanner());
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->parentWidget(), f.view->bannerRow());
    EXPECT_TRUE(banner->label()->text().contains(QStringLiteral("2.1")));
    EXPECT_TRUE(banner->button()->isVisible());

    // A second window with its own harness, whose controller reports no update. Harness and
    // controller are declared before the view, so they outlive it.
    test::ViewsHarness plain;
    UpdateController none(nullptr, QString());
    EditorView unavailable(*plain.model, none, plain.appearance, AppAppearance::system, plain.viewServices(),
                           plain.openSettings());
    unavailable.show();
    EXPECT_FALSE(unavailable.bannerRow()->isVisible());
}

} // namespace
} // namespace tavrelo::app

namespace tavrelo::app {
namespace {

// Tab follows the screen: the top bar left to right (each tab, the selected
// one's close button, then the buttons: Drag between Redact and Copy), then the
// tool rail, the canvas, the style bar and the zoom pill; a tab opened later
// takes its place in the top bar, not the end of the chain. Every control Tab
// reaches has a name.
TEST(EditorView, TabWalksTheWindowAsItReadsAndEveryStopHasAName) {
    ViewFixture f;
    const CaptureRecord first = f.addCapture(300, 640, 480);
    f.addCapture(200, 640, 480);
    f.reload();
    // The checks below count on the selected tab being the first chip, as its close button is
    // expected right behind it.
    f.selectLoaded(first.id());
    settle();
    ASSERT_EQ(f.view->contentState(), EditorContentState::canvas);
    ASSERT_TRUE(f.view->panelsShown());
    // Lists controls without an accessible name, so an empty result means there are none.
    EXPECT_EQ(test::unnamedControls(f.view.get()), "");

    // Gives a widget the rank of the area it lies in, in reading order. A widget outside all five
    // gets -1, which fails the ordering check below, since the rank compared with starts at 0.
    const auto areaOf = [&](QWidget* w) {
        const std::pair<QWidget*, int> areas[] = {{f.view->topBar(), 0},
                                                  {f.view->toolRail(), 1},
                                                  {&f.view->canvas()->view(), 2},
                                                  {f.view->styleBar(), 3},
                                                  {f.view->zoomPill(), 4}};
        for (const auto& [area, rank] : areas)
            if (area == w || area->isAncestorOf(w)) return rank;
        return -1;
    };
    // Collects the full Tab cycle, starting at the last chip and adding that chip at the end, then
    // turns the list so that the first chip leads. With chips A and B, A's close button x and the
    // rest r, the order r, A, x, B becomes A, x, B, r.
    const auto walk = [&] {
        std::vector<TabChip*> chips = f.view->topBar()->tabStrip()->chips();
        std::vector<QWidget*> stops = test::tabWalk(chips.back());
        stops.push_back(chips.back());
        // From the first chip round to it again.
        std::rotate(stops.begin(), std::find(stops.begin(), stops.end(), chips.front()), stops.end());
        return stops;
    };
    const auto check = [&](std::size_t tabs) {
        const std::vector<QWidget*> stops = walk();
        const std::vector<TabChip*> chips = f.view->topBar()->tabStrip()->chips();
        ASSERT_EQ(chips.size(), tabs);
        // The highest rank reached so far. Staying in an area or moving on is fine; going back to
        // an earlier one fails.
        int lastArea = 0;
        // Starts at -1 so that a control at the very left edge, x = 0, still counts as further
        // right.
        int lastX = -1;
        QStringList names;
        for (QWidget* w : stops) {
            const int area = areaOf(w);
            names << w->accessibleName();
            EXPECT_GE(area, lastArea) << names.join(QStringLiteral(" → ")).toStdString();
            lastArea = std::max(lastArea, area);
            // Chips scroll inside the strip; their order is checked below.
            if (area == 0 && !f.view->topBar()->tabStrip()->isAncestorOf(w)) {
                // Mapped to the window, because the controls may have different parents and their
                // own x values would not compare.
                const int x = w->mapTo(f.view.get(), QPoint(0, 0)).x();
                EXPECT_GT(x, lastX) << "left to right: " << names.join(QStringLiteral(" → ")).toStdString();
                lastX = x;
            }
        }
        // Position in the walk. A widget Tab does not reach gets the length of the list, which
        // makes the "comes before" checks fail for it.
        const auto at = [&](QWidget* w) { return std::find(stops.begin(), stops.end(), w) - stops.begin(); };
        EditorTopBar* bar = f.view->topBar();
        EXPECT_EQ(at(chips[0]), 0);
        EXPECT_EQ(at(chips[0]->closeButton()), 1) << "the selected tab's close button follows it";
        // The first step is 2 because the close button sits between the first two chips; the later
        // steps are 1. Three tabs therefore stand at 0, 2 and 3.
        for (std::size_t i = 1; i < chips.size(); ++i)
            EXPECT_EQ(at(chips[i]), at(chips[i - 1]) + (i == 1 ? 2 : 1))
                << names.join(QStringLiteral(" → ")).toStdString();
        EXPECT_LT(at(bar->redactButton()), at(bar->dragOutButton()));
        EXPECT_LT(at(bar->dragOutButton()), at(bar->copyButton()));
        EXPECT_LT(at(bar->copyButton()), at(bar->saveButton()));
        EXPECT_LT(at(&f.view->canvas()->view()), static_cast<std::ptrdiff_t>(stops.size()));
        // The ordering check alone would also pass if a whole area were skipped, so each of the
        // five has to own at least one stop.
        for (int area = 0; area <= 4; ++area)
            EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [&](QWidget* w) { return areaOf(w) == area; }))
                << "area " << area << " reached";
    };
    check(2);
    // A tab made after the window: its chip is made last of all widgets.
    f.addCapture(100, 640, 480);
    f.reload();
    settle();
    // The full check runs again, so the new chip has to stand among the other chips and the rest
    // of the chain has to be intact.
    check(3);
}

} // namespace
} // namespace tavrelo::app
