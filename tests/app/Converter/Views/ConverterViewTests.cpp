/*
 * Checks the converter window as a whole: its list pages and layout, drops, row commands, and the
 * preview sheet and error alert that follow the model. The fixture supplies a harness with a
 * scripted model, and show() puts a view over it. File enumeration passes through a gate, which
 * lets a test hold it open or read which paths were asked for. Selection is compared both as the
 * view's set of row identifiers and as the rows the table shows, since the two can differ. A
 * recording paint device serves the test that compares text positions.
 */
#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterDelegates.h"
#include "Converter/Views/ConverterOptionsView.h"
#include "Converter/Views/ConverterPreviewSheet.h"
#include "Converter/Views/ConverterTopBar.h"
#include "UI/Kit/EmptyState.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"

#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEngine>
#include <QPushButton>
#include <QStackedWidget>

namespace tavrelo::test {
namespace {

using app::ConverterTableModel;
using Kind = app::ConverterModel::RowStatus::Kind;

using ConverterViewListStates = ConverterViewTest;

TEST_F(ConverterViewListStates, EmptyStateSpinnerOnFirstAddOnlyTableAndLayout) {
    app::ConverterView& v = show();
    EXPECT_EQ(v.objectName(), "converter");
    EXPECT_EQ(v.windowTitle(), "Convert Images");
    EXPECT_EQ(v.minimumSize(), QSize(900, 560));
    // Page 0 is the empty state; the first rows that arrive switch the pages to the table, as
    // checked further down.
    EXPECT_EQ(v.listPages()->currentIndex(), 0);
    EXPECT_EQ(v.emptyState()->titleLabel()->text(), "Drop images or folders here");
    EXPECT_EQ(v.emptyState()->descriptionLabel()->text(),
              "PNG, JPEG, HEIC, WebP and other image files. Originals are never modified.");
    EXPECT_EQ(v.emptyState()->actionButton()->text(), "Add Images…");
    EXPECT_FALSE(v.addingSpinner()->isVisible());
    expectNoMacTexts();

    h.gate->hold();
    h.model->add({"/p/a.png", "/p/b.mystery"});
    // Waits until the enumeration has reached the gate, so that the spinner is looked at while the
    // add is surely unfinished.
    ASSERT_TRUE(runUntil([&] { return h.gate->waiting() == 1; }));
    EXPECT_TRUE(v.addingSpinner()->isVisible()) << "the first add shows the spinner over the empty state";
    h.gate->releaseOne();
    ASSERT_TRUE(runUntil([&] { return !h.model->isEnumerating(); }));
    EXPECT_EQ(v.listPages()->currentWidget(), v.table());
    EXPECT_FALSE(v.addingSpinner()->isVisible());
    EXPECT_EQ(v.table()->model()->index(1, ConverterTableModel::format).data().toString(), "—") << "an unknown type";
    EXPECT_EQ(v.table()->model()->index(0, ConverterTableModel::format).data().toString(), "PNG");
    EXPECT_EQ(v.table()->model()->index(0, ConverterTableModel::size).data().toString(), "100 bytes");

    // The gate is still holding, since releaseOne let just one enumeration through. This add
    // therefore stays open too, but with rows already on screen the spinner must not appear.
    h.model->add({"/p/c.png"});
    EXPECT_TRUE(h.model->isEnumerating());
    EXPECT_FALSE(v.addingSpinner()->isVisible()) << "no spinner when adding to a listed list";
    h.gate->releaseOne();
    ASSERT_TRUE(runUntil([&] { return !h.model->isEnumerating(); }));
    expectNoMacTexts();

    // The panels themselves: 16 around and between, the options 330 wide.
    v.resize(980, 640);
    // Lets the layout take up the new size before any rectangle is read.
    QApplication::processEvents();
    // Measures panelRect, not the frame widget's own bounds, and maps it into the window's
    // coordinates so that the two panels can be compared with each other and with the window's
    // edges.
    const QRect list(v.listPanel()->mapTo(&v, v.listPanel()->panelRect().topLeft()), v.listPanel()->panelRect().size());
    const QRect options(v.optionsPanel()->mapTo(&v, v.optionsPanel()->panelRect().topLeft()),
                        v.optionsPanel()->panelRect().size());
    EXPECT_EQ(options.width(), 330);
    // QRect::right() is the last pixel inside, hence the extra 1. In the 980 wide window the
    // options cover 634 to 963 and the list ends at 617: 634 - 617 - 1 = 16.
    EXPECT_EQ(options.left() - list.right() - 1, 16);
    EXPECT_EQ(v.width() - options.right() - 1, 16);
    EXPECT_EQ(list.left(), 16);
    EXPECT_EQ(v.height() - list.bottom() - 1, 16);
}

TEST_F(ConverterViewListStates, DirectoryLineOnlyForFilesFoundInFolders) {
    // sceneItem takes what follows "/in/" as found in a folder: /home/u/in/trips/beach.png gets
    // the directory "in/trips". The first path has no such part and keeps an empty directory,
    // which must give no second line.
    h.itemFor = sceneItem;
    h.make();
    h.addAndWait({"/home/u/Pictures/direct.png", "/home/u/in/trips/beach.png"});
    show();
    const auto* model = view->table()->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), "direct.png");
    EXPECT_EQ(model->index(0, 0).data(ConverterTableModel::relativeDirectoryRole).toString(), "");
    EXPECT_EQ(model->index(1, 0).data().toString(), "beach.png");
    EXPECT_EQ(model->index(1, 0).data(ConverterTableModel::relativeDirectoryRole).toString(), "in/trips");
}

TEST_F(ConverterViewListStates, TheTableIsFilledWithThePanelColourOfTheSchemeInForce) {
    h.make();
    h.addAndWait({"/home/u/Pictures/one.png"});
    app::ConverterView& v = show();
    EXPECT_TRUE(v.table()->viewport()->autoFillBackground()) << "opaque: a cell's repaint leaves the panel alone";
    // Compares the viewport's Base colour, the one its background is filled from, with the theme's
    // panel colour for the given scheme.
    const auto panelIn = [&](app::ColorScheme scheme) {
        return v.table()->viewport()->palette().color(QPalette::Base) ==
               app::Theme::color(app::ThemeColor::panel, scheme);
    };
    EXPECT_TRUE(panelIn(app::ColorScheme::light));
    // The application's palette reaches the widgets through posted events.
    for (const auto scheme : {app::ColorScheme::dark, app::ColorScheme::light}) {
        // The scheme and the palette belong to the whole application. Going to dark first and
        // light last proves a change in both directions and leaves the light scheme in force for
        // the tests that follow.
        app::Theme::setCurrentScheme(scheme);
        QApplication::setPalette(app::Theme::palette(scheme));
        EXPECT_TRUE(runUntil([&] { return panelIn(scheme); })) << int(scheme);
    }
}

/// A paint device that records where each piece of text starts, in device
/// coordinates: the origin a painter gives its engine, whatever the glyphs.
class TextOrigins final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    /// The x where `text` was drawn, -1 when it was not.
    qreal xOf(const QString& text) const {
        // Gives the first match, so a text looked up here should be drawn once; the titles and
        // cell texts of the test below are all different.
        for (const auto& [at, drawn] : engine_.texts)
            if (drawn == text) return at.x();
        return -1;
    }
    QStringList texts() const {
        QStringList out;
        for (const auto& item : engine_.texts) out << item.second;
        return out;
    }

protected:
    // A ratio of 1 makes device units the same as widget pixels, so recorded positions can be
    // compared with widget geometry. The scaled form must agree with it. Queries not named here,
    // such as the resolution, get 96.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return 1200;
        case PdmHeight: return 800;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96;
        }
    }

private:
    struct Engine final : QPaintEngine {
        // Claiming all features keeps the painter from emulating some of them itself, so text and
        // transforms arrive here as they were asked for.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        std::vector<std::pair<QPointF, QString>> texts;
        QTransform transform;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            // The painter reports state by what has changed, so the last transform is kept until a
            // new one comes.
            if (state.state() & DirtyTransform) transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            // The point comes in the painter's current coordinates, which differ between the
            // header and the cells. Mapping it through the transform puts all the texts into one
            // system.
            texts.emplace_back(transform.map(p), item.text());
        }
        Type type() const override { return User; }
    };
    // Mutable because QPaintDevice declares paintEngine() const, yet a painter needs an engine it
    // can change.
    mutable Engine engine_;
};

TEST_F(ConverterViewListStates, ColumnTitlesStartExactlyWhereTheirCellsTextStarts) {
    h.make();
    h.addAndWait({"/home/u/Pictures/one.png"});
    app::ConverterView& v = show();
    const QTableView* table = v.table();
    // The Result cell is looked up by the text "Pending" below, which holds only while nothing has
    // been run.
    ASSERT_EQ(h.model->rows().front().status.kind, Kind::pending);
    TextOrigins origins;
    {
        // The inner block ends the painter before the recorded texts are read.
        QPainter painter(&origins);
        v.table()->render(&painter);
    }
    const QHeaderView* header = table->horizontalHeader();
    // The header and the viewport sit side by side in the table: both are
    // measured from the table's left edge.
    const int viewportLeft = table->viewport()->x();
    const int headerLeft = header->x();
    // Titles and cells are compared by their x in the whole table, which says something about
    // columns only when both parts begin at the same left edge.
    ASSERT_EQ(headerLeft, viewportLeft);
    const struct {
        int column;
        QString title, cell;
    } cases[] = {
        {ConverterTableModel::name, "Name", "one.png"},
        {ConverterTableModel::format, "Format", "PNG"},
        {ConverterTableModel::size, "Size", "100 bytes"},
        {ConverterTableModel::result, "Result", "Pending"},
    };
    for (const auto& c : cases) {
        const qreal title = origins.xOf(c.title), cell = origins.xOf(c.cell);
        // xOf gives -1 for a text that was not drawn. Without this check two missing texts would
        // compare equal and pass; the message lists what was drawn instead.
        ASSERT_GE(title, 0) << c.title.toStdString() << " not drawn: " << origins.texts().join('|').toStdString();
        ASSERT_GE(cell, 0) << c.cell.toStdString() << " not drawn: " << origins.texts().join('|').toStdString();
        EXPECT_EQ(title, cell) << c.title.toStdString();
        // Takes off the viewport's offset and the column's start, so what remains is the distance
        // from the cell's edge to its text.
        EXPECT_EQ(cell - viewportLeft - table->columnViewportPosition(c.column), app::cellPadding)
            << c.cell.toStdString() << ": the text starts at the cells' inset";
    }
}

using ConverterViewDrop = ConverterViewTest;

TEST_F(ConverterViewDrop, FilesAndFoldersInDropOrderLinksLeftOut) {
    show();
    const QList<QUrl> urls = {QUrl::fromLocalFile("/p/one.png"), QUrl("https://example.com/x.png"),
                              QUrl::fromLocalFile("/p/folder")};
    EXPECT_TRUE(drop(urls));
    EXPECT_TRUE(outlineDuringDrag);
    EXPECT_FALSE(view->dropOutline()->isVisible()) << "the outline goes with the drop";
    ASSERT_TRUE(runUntil([&] { return !h.model->isEnumerating(); }));
    const auto calls = h.gate->calls();
    // The whole drop is handed over as one enumeration, with the web link gone and the remaining
    // two paths in their order.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"/p/one.png", "/p/folder"}));
}

TEST_F(ConverterViewDrop, LinksOnlyAreAcceptedAndAddNothing) {
    show();
    EXPECT_TRUE(drop({QUrl("https://example.com/a.png"), QUrl("ftp://example.com/b.png")}));
    // Gives work posted by the drop a chance to run, so that the empty results below do not merely
    // come from looking too early.
    QApplication::processEvents();
    EXPECT_TRUE(h.gate->calls().empty());
    EXPECT_TRUE(h.model->rows().empty());
}

TEST_F(ConverterViewDrop, EmptyStateAndTableTakeDropsAlike) {
    show();
    // The second argument names the widget dropped on. The first drop lands on a label of the
    // empty state; its row brings up the table, whose viewport then takes the second.
    EXPECT_TRUE(drop({QUrl::fromLocalFile("/p/a.png")}, view->emptyState()->titleLabel()));
    ASSERT_TRUE(runUntil([&] { return h.model->rows().size() == 1; }));
    EXPECT_TRUE(drop({QUrl::fromLocalFile("/p/b.png")}, view->table()->viewport()));
    ASSERT_TRUE(runUntil([&] { return h.model->rows().size() == 2; }));
}

TEST_F(ConverterViewDrop, DuringARunTheOutlineShowsAndTheDropIsRefused) {
    h.make();
    h.addAndWait({"/p/a.png"});
    show();
    h.model->start();
    ASSERT_TRUE(h.model->isRunning());
    // The add before the run has already passed through the gate, so the count is compared with
    // this value and not with zero.
    const auto before = h.gate->calls().size();
    EXPECT_FALSE(drop({QUrl::fromLocalFile("/p/b.png")}));
    EXPECT_TRUE(outlineDuringDrag);
    EXPECT_EQ(h.gate->calls().size(), before);
    EXPECT_EQ(h.model->rows().size(), 1u);
}

using ConverterViewRowCommands = ConverterViewTest;

TEST_F(ConverterViewRowCommands, MenuOnEmptySpaceHasPreviewDisabled) {
    h.make();
    h.addAndWait({"/p/a.png"});
    show();
    // Five pixels above the viewport's lower edge is well below the single row, so the menu opens
    // over no row.
    QMenu* menu = view->rowMenu(QPoint(20, view->table()->viewport()->height() - 5));
    ASSERT_NE(menuAction(menu, "Preview"), nullptr);
    EXPECT_FALSE(menuAction(menu, "Preview")->isEnabled());
}

TEST_F(ConverterViewRowCommands, RemoveFromListOutsideAndOnTheSelection) {
    h.make();
    h.addAndWait({"/p/0.png", "/p/1.png", "/p/2.png", "/p/3.png"});
    show();
    // The identifiers are taken before anything is removed, because row numbers shift and would
    // then name other files.
    const Uuid id0 = h.idAt(0), id1 = h.idAt(1), id2 = h.idAt(2);
    selectRows({0, 1});
    EXPECT_EQ(view->selection(), (std::set<Uuid>{id0, id1}));

    // Row 2 is outside the selection, so the command acts on that row alone and leaves rows 0 and
    // 1 selected.
    menuAction(view->rowMenu(rowCentre(2)), "Remove from List")->trigger();
    ASSERT_EQ(h.model->rows().size(), 3u);
    EXPECT_FALSE(
        std::any_of(h.model->rows().begin(), h.model->rows().end(), [&](const auto& r) { return r.item.id == id2; }));
    EXPECT_EQ(view->selection(), (std::set<Uuid>{id0, id1})) << "the selection stays";
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 2) << "and is shown again after the reset";

    // Row 1 still belongs to the selection, so the command now takes both selected rows and leaves
    // only 3.png.
    menuAction(view->rowMenu(rowCentre(1)), "Remove from List")->trigger();
    EXPECT_EQ(h.model->rows().size(), 1u) << "both selected rows go";
    EXPECT_TRUE(view->selection().empty());
}

TEST_F(ConverterViewRowCommands, ARowRemovedElsewhereLeavesNothingSelectedThatTheUserCannotSee) {
    h.make();
    h.addAndWait({"/p/0.png", "/p/1.png", "/p/2.png", "/p/3.png"});
    show();
    activate();
    const Uuid id1 = h.idAt(1), id3 = h.idAt(3);
    selectRows({1, 3});
    ASSERT_EQ(view->selection(), (std::set<Uuid>{id1, id3}));

    // Row 3 goes by another way than the view's commands.
    h.model->remove({id3});
    ASSERT_EQ(h.model->rows().size(), 3u);
    // The view's set may hold an identifier whose row is gone, so code that acts on the selection
    // has to match it against the rows listed. The checks below do that for the shown rows and for
    // firstSelected.
    EXPECT_TRUE(view->selection().contains(id3)) << "an identifier of a row gone stays by intent";
    // What the user sees and what the commands act on: row 1 only.
    const auto shown = view->table()->selectionModel()->selectedRows();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].row(), 1);
    EXPECT_EQ(view->firstSelected(), std::optional<Uuid>(id1));
    // The same file listed again is a new row, not selected.
    h.addAndWait({"/p/3.png"});
    ASSERT_EQ(h.model->rows().size(), 4u);
    // The path is back at index 3 under a new identifier, which is why the old one still in the
    // set cannot select it.
    EXPECT_NE(h.idAt(3), id3);
    EXPECT_EQ(view->table()->selectionModel()->selectedRows().size(), 1);
    // Delete removes what is shown selected, nothing else.
    view->table()->setFocus();
    QTest::keyClick(view->table(), Qt::Key_Delete);
    // Four rows become three: 1.png goes, while the newly listed 3.png stays. The old identifier
    // also leaves the set, as the last check shows.
    ASSERT_EQ(h.model->rows().size(), 3u);
    EXPECT_FALSE(
        std::any_of(h.model->rows().begin(), h.model->rows().end(), [&](const auto& r) { return r.item.id == id1; }));
    EXPECT_TRUE(view->selection().empty());
}

TEST_F(ConverterViewRowCommands, EscapeUnderThePreviewSheetClosesOnlyTheSheet) {
    h.make();
    h.addAndWait({"/p/a.png", "/p/b.png"});
    show();
    activate();
    h.model->start();
    h.model->setPreview(app::ConverterModel::Preview{QStringLiteral("a.png")});
    QDialog* sheet = view->previewSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    sheet->activateWindow();
    // The key is meant for the sheet, so the test waits until the sheet really is the active
    // window before pressing it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible()) << "Escape closes the sheet";
    EXPECT_FALSE(h.model->preview().has_value());
    EXPECT_TRUE(view->isVisible()) << "the window stays";
    EXPECT_EQ(h.model->rows().size(), 2u) << "the list stays";
    // The run is going while the sheet closes, so an Escape passed on to the window would show up
    // here as a cancel.
    EXPECT_EQ(h.cancels, 0) << "the run goes on";
    EXPECT_TRUE(h.model->isRunning());
    // Without the sheet, Escape cancels the run again.
    activate();
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_EQ(h.cancels, 1);
    EXPECT_TRUE(view->isVisible());
}

TEST_F(ConverterViewRowCommands, RunDisablesRemoveAndDeleteEmptiesTheSelectionOnly) {
    h.make();
    h.addAndWait({"/p/0.png", "/p/1.png"});
    show();
    activate();
    selectRows({0, 1});
    h.model->start();
    EXPECT_FALSE(menuAction(view->rowMenu(rowCentre(0)), "Remove from List")->isEnabled());
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        // The previous key has emptied the selection, so it is made again for each key. During a
        // run both keys clear it and leave the rows alone.
        selectRows({0, 1});
        view->table()->setFocus();
        QTest::keyClick(view->table(), key);
        EXPECT_TRUE(view->selection().empty());
        EXPECT_EQ(h.model->rows().size(), 2u);
    }
}

TEST_F(ConverterViewRowCommands, DeleteKeysRemoveTheSelectionButNotFromTheSuffixField) {
    h.make();
    h.addAndWait({"/p/0.png", "/p/1.png", "/p/2.png"});
    show();
    activate();
    selectRows({1});
    // Row 1 stays selected while the field has the focus, so a delete key taken by the whole
    // window would remove it here.
    view->options()->suffixField()->setFocus();
    QTest::keyClick(view->options()->suffixField(), Qt::Key_Backspace);
    EXPECT_EQ(h.model->rows().size(), 3u) << "Backspace in the suffix field removes no row";
    view->table()->setFocus();
    QTest::keyClick(view->table(), Qt::Key_Backspace);
    EXPECT_EQ(h.model->rows().size(), 2u);
    EXPECT_TRUE(view->selection().empty());
}

TEST_F(ConverterViewRowCommands, PreviewTakesTheFirstInListOrderAndDoubleClickItsRow) {
    h.make();
    h.addAndWait({"/p/0.png", "/p/1.png", "/p/2.png"});
    show();
    // The rows are selected in the order 2, 1 and the menu is opened on row 2, yet the preview
    // must be of row 1: neither the order of selecting nor the row clicked decides.
    selectRows({2, 1});
    menuAction(view->rowMenu(rowCentre(2)), "Preview")->trigger();
    ASSERT_TRUE(runUntil([&] { return h.model->preview().has_value(); }));
    EXPECT_EQ(h.model->preview()->fileName, "1.png") << "the first of the clicked rows in list order";
    // Cleared so that the next wait cannot be met by the preview already there.
    h.model->setPreview(std::nullopt);

    const QModelIndex index = view->tableModel()->index(2, 0);
    // Emitted by hand with the index of row 2. A double click previews its own row, not the first
    // of the selection as the menu does.
    Q_EMIT view->table()->doubleClicked(index);
    ASSERT_TRUE(runUntil([&] { return h.model->preview().has_value(); }));
    EXPECT_EQ(h.model->preview()->fileName, "2.png");
}

TEST_F(ConverterViewRowCommands, SelectionSurvivesAnAdd) {
    h.make();
    h.addAndWait({"/p/0.png", "/p/1.png"});
    show();
    selectRows({1});
    h.addAndWait({"/p/2.png"});
    // The view keeps identifiers, so the selection outlasts the change of the list; the table's
    // own selection is checked as well, since that is what the user sees.
    EXPECT_EQ(view->selection(), (std::set<Uuid>{h.idAt(1)}));
    const auto rows = view->table()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 1);
}

TEST_F(ConverterViewRowCommands, HidingEmptiesSelectionAndDropHighlight) {
    h.make();
    h.addAndWait({"/p/0.png"});
    show();
    selectRows({0});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/p/x.png")});
    const QPoint at = view->listArea()->mapTo(view.get(), view->listArea()->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Only the enter event is sent, with no leave or drop after it, so the highlight is still on
    // when the window closes and closing has to clear it.
    QCoreApplication::sendEvent(view->windowHandle(), &enter);
    ASSERT_TRUE(view->isDropTargeted());
    view->close();
    EXPECT_TRUE(view->selection().empty());
    EXPECT_FALSE(view->isDropTargeted());
    EXPECT_EQ(h.model->rows().size(), 1u) << "the list stays with the model";
}

using ConverterViewSheetAndAlert = ConverterViewTest;

app::ConverterModel::Preview previewNamed(const QString& name) {
    app::ConverterModel::Preview p;
    p.fileName = name;
    p.originalBytes = 1000;
    p.resultBytes = 500;
    p.resultSize = QSizeF(10, 10);
    return p;
}

TEST_F(ConverterViewSheetAndAlert, OneSheetReplacedInPlaceAndClosedIntoNoPreview) {
    show();
    h.model->setPreview(previewNamed("a.png"));
    // A QPointer turns null when its dialog is deleted, so the comparison below cannot pass with a
    // new dialog that happens to have the old one's address.
    QPointer<app::ConverterPreviewSheet> sheet = view->previewSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->headerLabel()->text(), "a.png");
    h.model->setPreview(previewNamed("b.png"));
    EXPECT_EQ(view->previewSheet(), sheet.data()) << "the same dialog";
    EXPECT_EQ(sheet->headerLabel()->text(), "b.png");
    EXPECT_EQ(view->findChildren<app::ConverterPreviewSheet*>().size(), 1);
    sheet->closeButton()->click();
    // The button has to reach the model too: a preview left there would no longer match the closed
    // sheet.
    EXPECT_FALSE(h.model->preview().has_value());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ConverterViewSheetAndAlert, ErrorShowsItsMessageVerbatimAndOkClearsIt) {
    show();
    // Holds a format placeholder and tags on purpose. Both must appear as written, and the plain
    // text format is what keeps Qt from taking the tags for markup.
    const QString message = "Something %@ odd <b>happened</b>";
    h.model->setErrorMessage(message);
    QMessageBox* alert = view->errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Error");
    EXPECT_EQ(alert->text(), message);
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    expectNoMacTexts();
    // Dismissing the alert must clear the model's message, not just hide the box.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(h.model->errorMessage().has_value());
}

} // namespace
} // namespace tavrelo::test
