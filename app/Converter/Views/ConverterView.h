#pragma once
// The "Convert Images" window: the top bar, and below it the file list with
// its footer beside the options panel, both floating panels. The view owns
// the list's interaction: the empty state, the table, the selection (a set of
// row identifiers that survives the table's resets; identifiers of rows gone
// stay in it and select nothing), the row menu, Delete, dropping files and
// folders in, the preview sheet and the error alert. Every change goes
// through the model; the view itself only clears the preview and the error.
//
// Keys: Return and Enter convert, Escape cancels a running batch (window
// shortcuts, inert while a dialog of the window is up); Backspace and Delete
// remove the selected rows while the table has focus.
//
// Closing hides the window: the model keeps the list, the settings and a
// running batch; the selection and the drop highlight start afresh.

#include "Foundation/Uuid.h"

#include "Converter/Views/ConverterPreviewSheet.h"

#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <set>
#include <vector>

class QShortcut;
class QStackedWidget;
class QTableView;

namespace tavrelo::app {

class ColorPanelBridge;
class ConverterModel;
class ConverterOptionsView;
class ConverterTableModel;
class ConverterTopBar;
class EmptyState;
class FloatingPanelFrame;
class ListFooter;
class RowStatusDelegate;
class Spinner;

class ConverterView : public QWidget {
    Q_OBJECT
public:
    static constexpr int optionsWidth = 330;
    static constexpr int panelGap = 16;

    /// The options' background swatch opens `colorPanel`.
    ConverterView(ConverterModel& model, ColorPanelBridge& colorPanel, QWidget* parent = nullptr);
    ~ConverterView() override;

    QSize sizeHint() const override { return {980, 640}; }

    ConverterModel& model() const { return model_; }
    const std::set<Uuid>& selection() const { return selection_; }
    bool isDropTargeted() const { return dropTargeted_; }

    ConverterTopBar* topBar() const { return topBar_; }
    QWidget* listArea() const { return listArea_; }
    QStackedWidget* listPages() const { return pages_; }
    EmptyState* emptyState() const { return empty_; }
    Spinner* addingSpinner() const { return spinner_; }
    QTableView* table() const { return table_; }
    ConverterTableModel* tableModel() const { return tableModel_; }
    RowStatusDelegate* statusDelegate() const { return statusDelegate_; }
    ListFooter* footer() const { return footer_; }
    FloatingPanelFrame* listPanel() const { return listPanel_; }
    FloatingPanelFrame* optionsPanel() const { return optionsPanel_; }
    ConverterOptionsView* options() const { return options_; }
    QWidget* dropOutline() const { return outline_; }
    ConverterPreviewSheet* previewSheet() const { return sheet_; }
    QMessageBox* errorAlert() const { return alert_; }

    /// The menu a right-click at `viewportPos` of the table opens (not shown).
    QMenu* rowMenu(const QPoint& viewportPos);
    /// The rows' identifiers in list order.
    std::vector<Uuid> inListOrder(const std::set<Uuid>& ids) const;
    /// The first listed row whose identifier is selected.
    std::optional<Uuid> firstSelected() const;

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setDropTargeted(bool on);
    /// The table opaque, in the panel's colour of the current scheme.
    void paintTableOnPanelColour();
    /// Selects the table's rows whose identifiers are in the set.
    void applySelection();
    void readSelection();
    void removeSelected();
    void refreshPreview();
    void refreshError();
    bool hasOpenDialog() const;

    ConverterModel& model_;
    std::set<Uuid> selection_;
    bool dropTargeted_ = false;
    bool applyingSelection_ = false;

    ConverterTopBar* topBar_;
    FloatingPanelFrame* listPanel_;
    FloatingPanelFrame* optionsPanel_;
    QWidget* listArea_;
    QStackedWidget* pages_;
    EmptyState* empty_;
    Spinner* spinner_;
    QTableView* table_;
    ConverterTableModel* tableModel_;
    RowStatusDelegate* statusDelegate_;
    ListFooter* footer_;
    ConverterOptionsView* options_;
    QWidget* outline_;
    QShortcut* escape_;
    QPointer<ConverterPreviewSheet> sheet_;
    QPointer<QMessageBox> alert_;
    QPointer<QMenu> menu_;
};

} // namespace tavrelo::app
