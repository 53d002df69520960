#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterDelegates.h"
#include "Converter/Views/ListFooter.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using app::ConverterTableModel;

class RowStatusCell : public ConverterViewTest {
protected:
    QRect cellRect(int row) const {
        return view->table()->visualRect(view->tableModel()->index(row, ConverterTableModel::result));
    }
    QString tipAt(int row, QPoint inCell) {
        return toolTipAt(view->table()->viewport(), cellRect(row).topLeft() + inCell);
    }
};

TEST_F(RowStatusCell, WarningsOverTheTriangleInOrderTheWrittenNameElsewhere) {
    showEveryStatus(h);
    show();
    view->resize(1200, 700);
    QApplication::processEvents();
    const QModelIndex grown = view->tableModel()->index(1, ConverterTableModel::result);
    const QRect triangle = view->statusDelegate()->warningRect(cellRect(1), grown);
    ASSERT_FALSE(triangle.isNull());
    EXPECT_EQ(toolTipAt(view->table()->viewport(), triangle.center()),
              "WebP output does not include metadata.\nColors were converted to sRGB.");
    EXPECT_EQ(tipAt(1, QPoint(8, cellRect(1).height() / 2)), "grown-1.webp") << "the name actually written";

    const QModelIndex plain = view->tableModel()->index(0, ConverterTableModel::result);
    EXPECT_TRUE(view->statusDelegate()->warningRect(cellRect(0), plain).isNull()) << "no warnings, no triangle";
    EXPECT_EQ(plain.data().toString(), "120 KB -52%");
}

TEST_F(RowStatusCell, ZeroByteFileHasNoPercentFailedRowKeepsItsWholeMessage) {
    showEveryStatus(h);
    show();
    const auto* model = view->tableModel();
    EXPECT_EQ(model->index(2, ConverterTableModel::result).data().toString(), "2 KB");
    EXPECT_EQ(model->index(2, ConverterTableModel::result).data(ConverterTableModel::percentRole).toString(), "");
    const QString message = "The image exceeds the maximum size allowed by WEBP. Choose a smaller size.";
    EXPECT_EQ(tipAt(3, QPoint(30, 10)), message);
    EXPECT_EQ(view->table()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_LE(view->table()->rowHeight(3), 2 * QFontMetrics(app::Theme::font(app::TextStyle::body)).height() + 8)
        << "the cell holds two lines at most";
    EXPECT_EQ(model->index(4, ConverterTableModel::result).data().toString(), "Cancelled");
    expectNoMacTexts();
}

TEST_F(RowStatusCell, AStatusChangeRepaintsThatResultCellOnly) {
    h.make();
    h.addAndWait(numberedPaths("/p", 5));
    show();
    QSignalSpy changed(view->tableModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(view->tableModel(), &QAbstractItemModel::modelReset);
    const auto rows = h.model->rows();
    h.model->start();
    h.sender->send(BatchEvent::started(rows[3].item.id));
    ASSERT_TRUE(runUntil([&] { return h.clock->sleeping() >= 1; }));
    h.clock->advance(app::ConverterModel::flushInterval);
    ASSERT_TRUE(runUntil([&] { return !changed.isEmpty(); }));
    ASSERT_EQ(changed.size(), 1);
    const auto topLeft = changed[0][0].value<QModelIndex>();
    const auto bottomRight = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(topLeft, view->tableModel()->index(3, ConverterTableModel::result));
    EXPECT_EQ(bottomRight, topLeft);
    EXPECT_TRUE(reset.isEmpty());
}

using ListFooterAndSummary = ConverterViewTest;

TEST_F(ListFooterAndSummary, EmptyListSaysNoImages) {
    show();
    EXPECT_EQ(view->footer()->countLabel()->text(), "No images");
    EXPECT_FALSE(view->footer()->noteLabel()->isVisibleTo(view->footer()));
}

TEST_F(ListFooterAndSummary, FooterShowsTheModelsTexts) {
    showEveryStatus(h);
    show();
    app::ListFooter* footer = view->footer();
    EXPECT_EQ(footer->countLabel()->text(), app::ConverterTexts::footerCount(6, h.model->totalBytes()));
    EXPECT_EQ(footer->formatsLabel()->text(), app::ConverterTexts::footerFormats(h.model->formatCounts()));
    EXPECT_EQ(footer->noteLabel()->text(), "Skipped (not images): 1");
}

TEST_F(ListFooterAndSummary, AFolderCutAtTheListLimitShowsTheLimitNote) {
    h.make();
    h.addAndWait(numberedPaths("/many", app::ConverterModel::capacity + 1));
    ASSERT_TRUE(h.model->truncated());
    show();
    EXPECT_EQ(view->footer()->noteLabel()->text(),
              "Some files were skipped (not images, or over the 10000 file limit).");
    EXPECT_TRUE(view->footer()->noteLabel()->isVisibleTo(view->footer()));
    EXPECT_EQ(view->tableModel()->rowCount(), app::ConverterModel::capacity);
}

} // namespace
} // namespace tavrelo::test
