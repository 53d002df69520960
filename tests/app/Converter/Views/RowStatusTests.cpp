/*
 * Checks how each file's progress and outcome appear in the result column, its tooltips, the
 * spinner and the list footer. Batch events go in through the harness's sender, wait in the model
 * until its flush interval passes on the scripted clock, and then reach the table as changes to
 * single cells. A run test therefore sends, waits until something sleeps on that clock, advances
 * it, and waits for the effect. The spinner's timer is separate: painting a converting cell starts
 * it, and it stops once no such cell is being painted.
 */
#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterDelegates.h"
#include "Converter/Views/ListFooter.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/Spinner.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSignalSpy>

namespace tavrelo::test {
namespace {

using app::ConverterTableModel;

class RowStatusCell : public ConverterViewTest {
protected:
    // In viewport coordinates, as the help events need them; it follows scrolling and resizing, so
    // take it after the layout has settled.
    QRect cellRect(int row) const {
        return view->table()->visualRect(view->tableModel()->index(row, ConverterTableModel::result));
    }
    QString tipAt(int row, QPoint inCell) {
        return toolTipAt(view->table()->viewport(), cellRect(row).topLeft() + inCell);
    }
};

TEST_F(RowStatusCell, WarningsOverTheTriangleInOrderTheWrittenNameElsewhere) {
    // Comes before show(), which would otherwise make an empty model of its own.
    showEveryStatus(h);
    show();
    view->resize(1200, 700);
    // Lets the resize reach the table, so the rectangles below are measured on the final columns.
    QApplication::processEvents();
    const QModelIndex grown = view->tableModel()->index(1, ConverterTableModel::result);
    // Comes from the delegate that paints the triangle, so the test holds no copy of its position.
    // It is null for a row without warnings, as row 0 shows below.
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
    // The original has zero bytes, so there is nothing to take a percentage of; the size stands
    // alone and the percent role is empty.
    EXPECT_EQ(model->index(2, ConverterTableModel::result).data().toString(), "2 KB");
    EXPECT_EQ(model->index(2, ConverterTableModel::result).data(ConverterTableModel::percentRole).toString(), "");
    const QString message = "The image exceeds the maximum size allowed by WEBP. Choose a smaller size.";
    // The cell may cut the message off, so the tooltip is where the whole of it can be read.
    EXPECT_EQ(tipAt(3, QPoint(30, 10)), message);
    // Fixed sections keep a long message from stretching its row: the height stays within two body
    // lines plus 8 pixels.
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
    // Both spies are attached before the run starts, so a change or reset caused by start() itself
    // would be counted as well.
    QSignalSpy changed(view->tableModel(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(view->tableModel(), &QAbstractItemModel::modelReset);
    const auto rows = h.model->rows();
    h.model->start();
    h.sender->send(BatchEvent::started(rows[3].item.id));
    // Advancing the clock wakes those already sleeping on it, so the flush has to be waiting
    // before time moves.
    ASSERT_TRUE(runUntil([&] { return h.clock->sleeping() >= 1; }));
    h.clock->advance(app::ConverterModel::flushInterval);
    ASSERT_TRUE(runUntil([&] { return !changed.isEmpty(); }));
    ASSERT_EQ(changed.size(), 1);
    const auto topLeft = changed[0][0].value<QModelIndex>();
    const auto bottomRight = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(topLeft, view->tableModel()->index(3, ConverterTableModel::result));
    // Equal corners mean a range of one cell. A wider range or a reset would repaint rows that had
    // not changed.
    EXPECT_EQ(bottomRight, topLeft);
    EXPECT_TRUE(reset.isEmpty());
}

/// One spinner frame at `angle` in a 16 × 16 box at (10, 10) of a clear image.
QImage spinnerFrame(int angle) {
    // The box has a margin of 10 pixels on each side, so strokes that spill over it land in the
    // image and can be found.
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the checks outside the box rely on an alpha of 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    app::Spinner::paint(painter, QRectF(10, 10, 16, 16), angle);
    painter.end();
    return image;
}

TEST_F(RowStatusCell, ASpinnerFrameIsDrawnInItsBoxTurnedByItsAngle) {
    const QRect box(10, 10, 16, 16);
    const QImage at0 = spinnerFrame(0);
    const QImage at90 = spinnerFrame(90);
    // The floors used below are far under the box's 256 pixels, so they do not depend on exact
    // antialiasing.
    int inked = 0, differing = 0;
    for (int y = 0; y < at0.height(); ++y)
        for (int x = 0; x < at0.width(); ++x) {
            const bool inside = box.contains(x, y);
            if (!inside) {
                EXPECT_EQ(qAlpha(at0.pixel(x, y)), 0) << x << "," << y << " lies outside the box";
                EXPECT_EQ(qAlpha(at90.pixel(x, y)), 0) << x << "," << y << " lies outside the box";
                continue;
            }
            if (qAlpha(at0.pixel(x, y)) > 0) ++inked;
            if (at0.pixel(x, y) != at90.pixel(x, y)) ++differing;
        }
    EXPECT_GT(inked, 20) << "a ring and an arc are drawn";
    EXPECT_GT(differing, 10) << "the arc turns with the angle";
    EXPECT_EQ(spinnerFrame(0), at0) << "the same angle draws the same frame";
    // One timer step has to change the picture, or the spinner would seem to stand still.
    EXPECT_NE(spinnerFrame(app::Spinner::nextAngle(0)), at0);
}

/// The rectangles of the viewport's paint events.
class PaintRecorder : public QObject {
public:
    // The filter ends with the recorder, as QObject removes a destroyed filter from the objects it
    // watched.
    explicit PaintRecorder(QWidget* watched) { watched->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Regions are united over several paints, so one stray repaint remains visible in the
            // sum.
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        // Returning false passes the event on. Swallowing paints would keep the delegate from
        // drawing, and its timer depends on that drawing.
        return false;
    }
};

TEST_F(RowStatusCell, TheSpinnerTimerRepaintsOnlyTheConvertingCellsOnScreen) {
    // The switch is global, so the guard below turns it off again even when a failed ASSERT leaves
    // the test early.
    app::Animations::setEnabled(true);
    struct Restore {
        ~Restore() { app::Animations::setEnabled(false); }
    } restore;
    h.make();
    h.addAndWait(numberedPaths("/p", 60));
    show();
    view->resize(900, 500);
    const auto rows = h.model->rows();
    h.model->start();
    // Rows 1 and 2 convert, on screen; the last row converts too, off screen.
    for (const std::size_t row : {std::size_t(1), std::size_t(2), rows.size() - 1})
        h.sender->send(BatchEvent::started(rows[row].item.id));
    ASSERT_TRUE(runUntil([&] { return h.clock->sleeping() >= 1; }));
    h.clock->advance(app::ConverterModel::flushInterval);
    const QModelIndex last = view->tableModel()->index(int(rows.size()) - 1, ConverterTableModel::result);
    // Read from the model, since an off-screen row is not painted and shows no other sign that it
    // is converting.
    ASSERT_TRUE(runUntil([&] {
        return last.data(ConverterTableModel::statusKindRole).toInt() ==
               int(app::ConverterModel::RowStatus::Kind::converting);
    }));
    ASSERT_LT(view->table()->rowAt(view->table()->viewport()->height() - 1), int(rows.size()) - 1)
        << "the last row is off screen";
    app::RowStatusDelegate* delegate = view->statusDelegate();
    ASSERT_TRUE(runUntil([&] { return delegate->isAnimating(); })) << "painting a converting cell starts the timer";

    // A tick: the converting cells on screen are repainted, nothing else.
    QApplication::processEvents();
    // Installed after pending events are handled, so paints left over from the status change are
    // not taken for a tick.
    PaintRecorder recorder(view->table()->viewport());
    const int angle = delegate->angle();
    // Waits for a new angle and a paint together: the angle shows that the timer ticked, the paint
    // that the tick reached the viewport. The scripted clock is not moved here.
    ASSERT_TRUE(runUntil([&] { return delegate->angle() != angle && recorder.paints > 0; }));
    const QRect cell1 = view->table()->visualRect(view->tableModel()->index(1, ConverterTableModel::result));
    const QRect cell2 = view->table()->visualRect(view->tableModel()->index(2, ConverterTableModel::result));
    EXPECT_TRUE(recorder.painted.contains(cell1.center()));
    EXPECT_TRUE(recorder.painted.contains(cell2.center()));
    // Taking both cells away from the painted region must leave nothing; a repaint of the whole
    // viewport would leave the other rows and columns.
    EXPECT_TRUE((recorder.painted - QRegion(cell1) - QRegion(cell2)).isEmpty())
        << "painted beyond the converting cells: " << recorder.painted.boundingRect().width() << " x "
        << recorder.painted.boundingRect().height();

    // The on-screen rows done, only the off-screen one converting: the timer stops.
    h.sender->send(BatchEvent::finished(rows[1].item.id, resultFor(rows[1].item, rows[1].item.url + ".webp", 60)));
    h.sender->send(BatchEvent::finished(rows[2].item.id, resultFor(rows[2].item, rows[2].item.url + ".webp", 60)));
    ASSERT_TRUE(runUntil([&] { return h.clock->sleeping() >= 1; }));
    h.clock->advance(app::ConverterModel::flushInterval);
    ASSERT_TRUE(runUntil([&] {
        return view->tableModel()
                   ->index(2, ConverterTableModel::result)
                   .data(ConverterTableModel::statusKindRole)
                   .toInt() == int(app::ConverterModel::RowStatus::Kind::done);
    }));
    // The last row still converts, but off screen it is not painted, so it cannot keep the timer
    // running.
    ASSERT_TRUE(runUntil([&] { return !delegate->isAnimating(); })) << "nothing converting on screen";
    // Scrolled to it, its cell is painted and the timer runs again.
    view->table()->scrollToBottom();
    ASSERT_TRUE(runUntil([&] { return delegate->isAnimating(); }));
    // Hidden, the view is repainted no more and the timer stops.
    view->hide();
    ASSERT_TRUE(runUntil([&] { return !delegate->isAnimating(); }));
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
    // The expected texts come from the same functions and the model's own values, so this checks
    // that the footer passes them on, while the note is compared word for word.
    EXPECT_EQ(footer->countLabel()->text(), app::ConverterTexts::footerCount(6, h.model->totalBytes()));
    EXPECT_EQ(footer->formatsLabel()->text(), app::ConverterTexts::footerFormats(h.model->formatCounts()));
    EXPECT_EQ(footer->noteLabel()->text(), "Skipped (not images): 1");
}

TEST_F(ListFooterAndSummary, AFolderCutAtTheListLimitShowsTheLimitNote) {
    h.make();
    // One path more than the list can hold: the extra one is dropped and `truncated()` turns true.
    // The view is made afterwards, so the footer has to read this state when it is built.
    h.addAndWait(numberedPaths("/many", app::ConverterModel::capacity + 1));
    ASSERT_TRUE(h.model->truncated());
    show();
    EXPECT_EQ(view->footer()->noteLabel()->text(),
              "Some files were skipped (not images, or over the 10000 file limit).");
    EXPECT_TRUE(view->footer()->noteLabel()->isVisibleTo(view->footer()));
    // The table shows the capped list, not the number of files that were offered.
    EXPECT_EQ(view->tableModel()->rowCount(), app::ConverterModel::capacity);
}

} // namespace
} // namespace tavrelo::test
