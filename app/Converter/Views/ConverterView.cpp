/*
 * Builds the converter window and keeps it in step with the model. Clicks, keys and drops call the
 * model, and its change signals come back through refresh, refreshPreview and refreshError, which
 * read the current state afresh. The selection lives in a set of identifiers: readSelection
 * carries it from the table to the set, applySelection from the set to the table, and a flag stops
 * the second from setting off the first. Drag events and the placing of widgets outside a layout
 * go through eventFilter.
 */
#include "Converter/Views/ConverterView.h"

#include "Platform/WindowChrome.h"
#include "Converter/ConverterModel.h"
#include "Converter/Views/ConverterDelegates.h"
#include "Converter/Views/ConverterOptionsView.h"
#include "Converter/Views/ConverterPreviewSheet.h"
#include "Converter/Views/ConverterTableModel.h"
#include "Converter/Views/ConverterTopBar.h"
#include "Converter/Views/ListFooter.h"
#include "Editor/EditorShortcuts.h"
#include "UI/Kit/EmptyState.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrelo::app {

namespace {

constexpr int rowHeight = 36;

/// A 1-pixel rule in the border colour.
class Rule : public QWidget {
public:
    // Just the height is fixed; the width comes from the column the rule is placed in.
    explicit Rule(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The colour is looked up at each paint, so a change of theme shows at the next repaint.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::color(ThemeColor::border)); }
};

/// The accent outline over the list while a drag is over it; the mouse goes through it.
class DropOutline : public QWidget {
public:
    // No layout places this widget: setDropTargeted and the list area's Resize event give it its
    // geometry. It stays hidden until a drag enters.
    explicit DropOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half of the 3-pixel pen falls on each side of the path. With the path 5.5 in from the
        // edge, the line covers 4 to 7.
        painter.setPen(QPen(Theme::accent(), 3));
        painter.setBrush(Qt::NoBrush);
        // Inset 4 from the edges, to the middle of the 3-pixel line.
        painter.drawRoundedRect(QRectF(rect()).adjusted(5.5, 5.5, -5.5, -5.5), 10, 10);
    }
};

/// The canvas under the two panels. The panels keep their shadows inside
/// their frames, so the 16 between and around them are measured between the
/// panels themselves (panelRect), not between the frames.
class WorkArea : public QWidget {
public:
    // Both frames arrive without a parent and are adopted here, so Qt deletes them together with
    // this widget.
    WorkArea(FloatingPanelFrame* list, FloatingPanelFrame* options, QWidget* parent)
        : QWidget(parent), list_(list), options_(options) {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
        list_->setParent(this);
        options_->setParent(this);
    }
    // Width 3 * 16 + 330 + 200 = 578 and height 2 * 16 + 200 = 232, which leaves the list panel
    // 200 by 200 in resizeEvent.
    QSize minimumSizeHint() const override {
        return {3 * ConverterView::panelGap + ConverterView::optionsWidth + 200, 2 * ConverterView::panelGap + 200};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    // The options panel keeps its width at the right edge and the list takes the rest. At a width
    // of 980 the options start at 980 - 16 - 330 = 634, and the list gets 634 - 32 = 602, from 16
    // up to 618, which leaves a gap of 16. The limits at 0 keep a very small area from giving
    // negative sizes.
    void resizeEvent(QResizeEvent*) override {
        const int gap = ConverterView::panelGap;
        const int height = std::max(0, this->height() - 2 * gap);
        const QRect optionsPanel(width() - gap - ConverterView::optionsWidth, gap, ConverterView::optionsWidth, height);
        const QRect listPanel(gap, gap, std::max(0, optionsPanel.left() - 2 * gap), height);
        const QMargins shadow = FloatingPanelFrame::shadowMargins();
        // Each frame is its panel grown by the shadow's margins, so the frames reach into the gaps
        // while the panels stay 16 apart.
        list_->setGeometry(listPanel.marginsAdded(shadow));
        options_->setGeometry(optionsPanel.marginsAdded(shadow));
    }

private:
    FloatingPanelFrame* list_;
    FloatingPanelFrame* options_;
};

// The layout is installed on the widget, which then owns it. Spacing is set to 0 because the
// style's default would open gaps around the rules.
QVBoxLayout* columnIn(QWidget* widget, const QMargins& margins) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(margins);
    column->setSpacing(0);
    return column;
}

} // namespace

// The slots that read the model touch the pages, the spinner and the Escape shortcut, so they are
// connected and first run at the end, once those exist.
ConverterView::ConverterView(ConverterModel& model, ColorPanelBridge& colorPanel, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("converter"));
    setWindowTitle(Wording::text("Convert Images"));
    resize(980, 640);
    setMinimumSize(900, 560);
    WindowChrome::apply(this);

    auto* root = columnIn(this, {});
    topBar_ = new ConverterTopBar(model_, this);
    root->addWidget(topBar_);
    root->addWidget(new Rule(this));

    // The list column: the list area, a rule and the footer, on a floating panel.
    listPanel_ = new FloatingPanelFrame(12);
    auto* listColumn = columnIn(listPanel_, {6, 6, 6, 0});
    listArea_ = new QWidget(listPanel_);
    // The area around both pages takes the drops, not the table, so files can be dropped on the
    // empty page as well as on a filled list.
    listArea_->setAcceptDrops(true);
    listArea_->setAccessibleName(Wording::text("Images to convert"));
    listArea_->installEventFilter(this);
    auto* areaLayout = columnIn(listArea_, {});
    pages_ = new QStackedWidget(listArea_);
    areaLayout->addWidget(pages_);

    auto* emptyPage = new QWidget(pages_);
    auto* emptyLayout = columnIn(emptyPage, {});
    empty_ = new EmptyState(
        QStringLiteral("square.and.arrow.down.on.square"), Wording::text("Drop images or folders here"),
        Wording::text("PNG, JPEG, HEIC, WebP and other image files. Originals are never modified."), emptyPage);
    PillButton* add = empty_->setAction(Wording::text("Add Images…"), QStringLiteral("plus"), true);
    // The button can be reached with Tab, but a click on it does not move the focus.
    add->setFocusPolicy(Qt::TabFocus);
    connect(add, &PillButton::clicked, this, [this] { (void)model_.chooseFiles(window()); });
    emptyLayout->addWidget(empty_);
    // The spinner is left out of the page's layout so that it can lie over the empty state. The
    // event filter installed on the page centres it at each resize.
    spinner_ = new Spinner(emptyPage);
    spinner_->hide();
    emptyPage->installEventFilter(this);
    // Added first, so this page has index 0 and the table below gets index 1; refresh() switches
    // by these numbers.
    pages_->addWidget(emptyPage);

    table_ = new QTableView(pages_);
    tableModel_ = new ConverterTableModel(model_, table_);
    table_->setModel(tableModel_);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setShowGrid(false);
    table_->setSortingEnabled(false);
    table_->setAlternatingRowColors(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setWordWrap(false);
    // Makes a right-click emit customContextMenuRequested, which is where the row menu is built.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    paintTableOnPanelColour();
    // Even hidden, this header sets the row heights, so the fixed size below applies to all rows.
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView* header = new ListHeader(table_);
    // The header takes over the table's model here. The settings per column further down need its
    // sections to exist, so they must follow both setModel and this call.
    table_->setHorizontalHeader(header);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(40);
    // The name column takes the width the others leave. Those start with 60 + 80 + 220 = 360
    // pixels, and the user can resize the result column alone.
    header->setSectionResizeMode(ConverterTableModel::name, QHeaderView::Stretch);
    header->setSectionResizeMode(ConverterTableModel::format, QHeaderView::Fixed);
    header->setSectionResizeMode(ConverterTableModel::size, QHeaderView::Fixed);
    header->setSectionResizeMode(ConverterTableModel::result, QHeaderView::Interactive);
    header->resizeSection(ConverterTableModel::format, 60);
    header->resizeSection(ConverterTableModel::size, 80);
    header->resizeSection(ConverterTableModel::result, 220);
    table_->setItemDelegateForColumn(ConverterTableModel::name, new NameDelegate(table_));
    // One delegate serves both columns. A view does not own its delegates, so the table is made
    // their parent to have them deleted with it.
    auto* text = new TextCellDelegate(table_);
    table_->setItemDelegateForColumn(ConverterTableModel::format, text);
    table_->setItemDelegateForColumn(ConverterTableModel::size, text);
    statusDelegate_ = new RowStatusDelegate(table_);
    table_->setItemDelegateForColumn(ConverterTableModel::result, statusDelegate_);
    pages_->addWidget(table_);

    // setModel gives the table a new selection model, so this connection must come after it.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { readSelection(); });
    // A reset empties the table's selection without emitting selectionChanged. The set therefore
    // still holds the identifiers, and the rows can be selected again from it.
    connect(tableModel_, &QAbstractItemModel::modelReset, this, [this] { applySelection(); });
    // The position is in the viewport's coordinates, which rowMenu expects too. popup returns at
    // once instead of waiting for a choice.
    connect(table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = rowMenu(pos)) menu->popup(table_->viewport()->mapToGlobal(pos));
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (auto id = tableModel_->idAt(index.row())) model_.makePreview(*id);
    });
    auto* remove = new QShortcut(EditorShortcuts::keys(EditorShortcuts::Command::deleteSelection), table_);
    auto* removeAlternative = new QShortcut(EditorShortcuts::deleteAlternative(), table_);
    for (QShortcut* shortcut : {remove, removeAlternative}) {
        // Acts only while the table itself has the focus, so the same keys pressed in another
        // widget of the window remove no rows.
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { removeSelected(); });
    }

    // A child of the area but not in its layout, so it can cover whichever page is showing.
    outline_ = new DropOutline(listArea_);
    listColumn->addWidget(listArea_, 1);
    listColumn->addWidget(new Rule(listPanel_));
    footer_ = new ListFooter(model_, listPanel_);
    listColumn->addWidget(footer_);

    optionsPanel_ = new FloatingPanelFrame(12);
    auto* optionsColumn = columnIn(optionsPanel_, {0, 6, 4, 6});
    // The options receive a function instead of an identifier, so each call finds the row that is
    // first in the selection at that moment.
    options_ = new ConverterOptionsView(
        model_, colorPanel, [this] { return firstSelected(); }, optionsPanel_);
    optionsColumn->addWidget(options_);

    // The work area adopts both frames and, with the stretch of 1, takes the height left below the
    // top bar and the rule.
    root->addWidget(new WorkArea(listPanel_, optionsPanel_, this), 1);

    // Window keys: Return and Enter convert, Escape cancels a run.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* convert = new QShortcut(keys, this);
        convert->setContext(Qt::WindowShortcut);
        connect(convert, &QShortcut::activated, this, [this] {
            // The conditions are checked when the key is pressed, so this shortcut needs no
            // enabling or disabling as the model changes.
            if (!hasOpenDialog() && !model_.isRunning() && model_.canStart()) model_.start();
        });
    }
    // refresh() enables this shortcut only during a run; at other times Escape goes on to the
    // widget with the focus.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    connect(escape_, &QShortcut::activated, this, [this] {
        if (hasOpenDialog()) return;
        if (auto job = model_.job()) job->cancel();
    });

    for (auto signal :
         {&ConverterModel::rowsChanged, &ConverterModel::isEnumeratingChanged, &ConverterModel::isRunningChanged})
        connect(&model_, signal, this, &ConverterView::refresh);
    connect(&model_, &ConverterModel::previewChanged, this, &ConverterView::refreshPreview);
    connect(&model_, &ConverterModel::errorMessageChanged, this, &ConverterView::refreshError);
    // The signals report changes only, so state the model already holds, such as an earlier list
    // or a pending error, has to be fetched once here.
    refresh();
    refreshPreview();
    refreshError();
}

// Child widgets are deleted in QWidget's destructor, after this class's own members are gone but
// while connections to this object still exist. They have to be cut here, ahead of that.
ConverterView::~ConverterView() {
    // The sheet and the alert are children; they go with the window, and
    // their ends must not write into the model while it does.
    if (sheet_) sheet_->disconnect(this);
    if (alert_) alert_->disconnect(this);
}

// Works everything out from the model's current state, so the order in which the three signals
// arrive does not matter.
void ConverterView::refresh() {
    const bool empty = model_.rows().empty();
    pages_->setCurrentIndex(empty ? 0 : 1);
    // The spinner sits over the empty state during a first add only.
    spinner_->setVisible(empty && model_.isEnumerating());
    escape_->setEnabled(model_.isRunning());
}

void ConverterView::paintTableOnPanelColour() {
    // The table lies wholly inside the panel's rounded shape, so filling it
    // with the panel's colour looks as if the panel showed through. Opaque,
    // a repaint of a few cells during a run leaves the panel and its shadow
    // beneath alone.
    QPalette panel = table_->palette();
    // Base is the colour role an item view fills its viewport with.
    panel.setColor(QPalette::Base, Theme::color(ThemeColor::panel));
    table_->setPalette(panel);
    table_->viewport()->setAutoFillBackground(true);
}

void ConverterView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colour was copied into the table's palette, so it has to be fetched again when the
    // scheme changes. Setting the table's palette sends this event to the table, not to this view,
    // so there is no loop.
    if (event->type() == QEvent::PaletteChange) paintTableOnPanelColour();
}

// Returning true ends an event here; returning false, or reaching the base class, lets the watched
// widget have it as well. The list area's Resize takes the second way, because its layout needs it
// too.
bool ConverterView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listArea_) {
        switch (event->type()) {
        case QEvent::Resize: outline_->setGeometry(listArea_->rect()); break;
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // A drag without URLs, such as plain text, is not accepted and shows no outline.
            if (!drag->mimeData()->hasUrls()) return false;
            drag->acceptProposedAction();
            setDropTargeted(true);
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData()->hasUrls()) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave: setDropTargeted(false); return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Qt sends no DragLeave after a drop, so the outline is taken down here, before any
            // early return.
            setDropTargeted(false);
            // The run is checked at the drop itself, since a batch may have started or ended while
            // the drag was under way.
            if (model_.isRunning() || !drop->mimeData()->hasUrls()) {
                drop->ignore();
                return true;
            }
            // Files and folders, in the drop's order; web links are left out.
            std::vector<std::string> paths;
            // A file URL for /tmp/a.png becomes the path "/tmp/a.png" in UTF-8. A drop of web
            // links alone passes the model an empty list.
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
            model_.add(std::move(paths));
            drop->acceptProposedAction();
            return true;
        }
        default: break;
        }
    } else if (event->type() == QEvent::Resize && spinner_ && watched == spinner_->parentWidget()) {
        const QWidget* page = spinner_->parentWidget();
        // Centres the spinner: one 32 wide on a page 600 wide goes to x = (600 - 32) / 2 = 284.
        spinner_->move((page->width() - spinner_->width()) / 2, (page->height() - spinner_->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void ConverterView::setDropTargeted(bool on) {
    dropTargeted_ = on;
    // Set again here so that the outline fits whatever the last resize was; raising it then puts
    // it above the pages.
    outline_->setGeometry(listArea_->rect());
    outline_->setVisible(on);
    if (on) outline_->raise();
}

void ConverterView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised.
    // The selection is kept then and dropped only when the program hides the window.
    if (event->spontaneous()) return;
    selection_.clear();
    applySelection();
    setDropTargeted(false);
}

// The set is sorted by identifier, so the rows are walked instead to get the list's order. With
// rows A, B, C and the set {C, A, X} the result is A, C; X is not listed and drops out.
std::vector<Uuid> ConverterView::inListOrder(const std::set<Uuid>& ids) const {
    std::vector<Uuid> out;
    if (ids.empty()) return out;
    for (const auto& row : model_.rows())
        if (ids.contains(row.item.id)) out.push_back(row.item.id);
    return out;
}

// Empty also when the set holds nothing but identifiers of rows no longer listed.
std::optional<Uuid> ConverterView::firstSelected() const {
    const auto ordered = inListOrder(selection_);
    if (ordered.empty()) return std::nullopt;
    return ordered.front();
}

// Neighbouring selected rows are joined into one range. With rows 1, 2 and 4 of five selected, the
// table gets the ranges 1–2 and 4–4. Positions in the model's list serve as table rows, so both
// must be in the same order.
void ConverterView::applySelection() {
    // select() emits selectionChanged before it returns, and readSelection must not take that for
    // a choice by the user.
    applyingSelection_ = true;
    QItemSelection rows;
    const int columns = tableModel_->columnCount();
    int runStart = -1;
    const auto& all = model_.rows();
    // Goes one step past the last row. That extra step counts as not selected and so closes a
    // range that reaches the end of the list.
    for (int i = 0; i <= int(all.size()); ++i) {
        const bool selected = i < int(all.size()) && selection_.contains(all[std::size_t(i)].item.id);
        if (selected && runStart < 0) runStart = i;
        if (!selected && runStart >= 0) {
            rows.select(tableModel_->index(runStart, 0), tableModel_->index(i - 1, columns - 1));
            runStart = -1;
        }
    }
    // Replaces the whole selection, so an empty set clears the table.
    table_->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void ConverterView::readSelection() {
    if (applyingSelection_) return;
    // Identifiers of rows no longer listed stay; those of listed rows follow the table.
    for (const auto& row : model_.rows()) selection_.erase(row.item.id);
    // With A listed and X gone, the set {A, X} becomes {B, X} when the user selects B instead of
    // A.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        if (auto id = tableModel_->idAt(index.row())) selection_.insert(*id);
}

void ConverterView::removeSelected() {
    model_.remove(selection_);
    // Emptied even when a run refuses the removal.
    selection_.clear();
    // Rows that are still listed would otherwise stay highlighted although the set is empty.
    applySelection();
}

// Builds the menu and leaves showing it to the caller. The view owns it, and the pointer is good
// until the next call, which replaces the menu.
QMenu* ConverterView::rowMenu(const QPoint& viewportPos) {
    // The rows the click stands for: the selection when it hit a selected
    // row, the row alone when it hit another, none on empty space.
    std::set<Uuid> clicked;
    // rowAt gives -1 below the last row; no identifier is found for it, so the set stays empty and
    // both actions are disabled.
    const int row = table_->rowAt(viewportPos.y());
    if (auto id = tableModel_->idAt(row)) {
        if (selection_.contains(*id))
            clicked = selection_;
        else
            clicked = {*id};
    }
    // The previous menu may still be handling an event, so it is deleted later, from the event
    // loop.
    if (menu_) menu_->deleteLater();
    menu_ = new QMenu(this);
    QAction* preview = menu_->addAction(Wording::text("Preview"));
    const auto ordered = inListOrder(clicked);
    preview->setEnabled(!ordered.empty());
    // The identifier is captured by value, not the row number, so the action still means the same
    // image if the list changes while the menu is open.
    connect(preview, &QAction::triggered, this,
            [this, first = ordered.empty() ? std::optional<Uuid>() : ordered.front()] {
                if (first) model_.makePreview(*first);
            });
    QAction* remove = menu_->addAction(Wording::text("Remove from List"));
    remove->setEnabled(!model_.isRunning() && !clicked.empty());
    connect(remove, &QAction::triggered, this, [this, clicked] {
        model_.remove(clicked);
        // Only the clicked rows leave the set; other selected rows keep their selection.
        for (const Uuid& id : clicked) selection_.erase(id);
        applySelection();
    });
    return menu_;
}

// Closed dialogs are kept for reuse, so a pointer that is set does not mean an open dialog;
// visibility has to be tested too.
bool ConverterView::hasOpenDialog() const {
    return (sheet_ && sheet_->isVisible()) || (alert_ && alert_->isVisible());
}

// Follows the model's preview: none hides the sheet, a first one creates it, and a later one is
// put into the same sheet, even while it is showing.
void ConverterView::refreshPreview() {
    const auto& preview = model_.preview();
    if (!preview) {
        if (sheet_ && sheet_->isVisible()) sheet_->hide();
        return;
    }
    if (sheet_) {
        sheet_->setPreview(*preview);
    } else {
        sheet_ = new ConverterPreviewSheet(*preview, this);
        // Closed in any way (Close, Return, Escape): the model's preview goes.
        connect(sheet_, &QDialog::finished, this, [this] {
            // When the model dropped the preview first, there is nothing left to clear and no
            // further change is set off.
            if (model_.preview()) model_.setPreview(std::nullopt);
        });
    }
    // open() makes the sheet modal to this window and returns without waiting; the finished signal
    // reports the end.
    if (!sheet_->isVisible()) sheet_->open();
}

// Works like refreshPreview: the alert is created at the first error, reused later, and its end
// clears the model's message.
void ConverterView::refreshError() {
    const auto& message = model_.errorMessage();
    if (!message) {
        if (alert_ && alert_->isVisible()) alert_->hide();
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(this);
        alert_->setWindowModality(Qt::WindowModal);
        alert_->setIcon(QMessageBox::Warning);
        alert_->setTextFormat(Qt::PlainText);
        alert_->setWindowTitle(Wording::text("Error"));
        alert_->setStandardButtons(QMessageBox::Ok);
        alert_->button(QMessageBox::Ok)->setText(Wording::text("OK"));
        connect(alert_, &QDialog::finished, this, [this] {
            if (model_.errorMessage()) model_.setErrorMessage(std::nullopt);
        });
    }
    // The title says "Error"; the model's message is the text, verbatim (plain text).
    alert_->setText(*message);
    // If the alert is already up, a new message has just replaced its text and it need not be
    // opened again.
    if (!alert_->isVisible()) alert_->open();
}

} // namespace tavrelo::app
