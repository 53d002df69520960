/*
 * Builds the scrolling page of capture cards and keeps part of its Status card in step with the
 * controller and the preferences. The constructor makes the Status lines, creates the three child
 * views, stacks the four cards in a column that may overlap, and then chains the Tab order through
 * controls the children expose. After that, signals from the controller and the preferences lead
 * to refresh(), which re-reads both and sets the notes and the watch switch's enabled state. Both
 * are held by reference and shared with the children, so they must outlive the page.
 */
#include "Settings/Capture/CaptureSettingsView.h"

#include "Capture/CaptureController.h"
#include "CaptureMonitor/FileRoutingService.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SwitchButton.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "Settings/Capture/CaptureBehaviorView.h"
#include "Settings/Capture/FolderSetupView.h"
#include "UI/Kit/NoteLine.h"
#include "Settings/Capture/ScreenshotOptionsView.h"
#include "Settings/Capture/TestCaptureRow.h"
#include "Settings/Capture/WatcherStatusView.h"
#include "Settings/PreferenceBinding.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsPage.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QButtonGroup>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <vector>

namespace tavrelo::app {
namespace {

// Cards keep their shadows inside their geometry, more than the 12 between
// their panels, so their widgets overlap: a column whose spacing may be
// negative (a QBoxLayout takes a negative spacing as the style's).
class CardColumn final : public QLayout {
public:
    CardColumn(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {}
    // QLayout leaves its items to the subclass, so they are deleted here. The widgets inside them
    // belong to their parent widget and are not touched.
    ~CardColumn() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // return null and not fail.
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
    }
    // Gives the item up to the caller, who must delete it. Later items move down by one, which is
    // why the destructor can keep taking index 0.
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[std::size_t(index)];
        items_.erase(items_.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of place(): the same arithmetic as the real layout, with no item moved, so the
    // promised and the used height cannot drift apart.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    // The widest card sets the width. The margins are added before asking for the height because
    // place() takes them off again.
    QSize sizeHint() const override {
        int width = 0;
        for (QLayoutItem* item : items_) width = std::max(width, item->sizeHint().width());
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
    }
    // The height is left at 0 because it depends on the width; the scroll area gets the real one
    // through heightForWidth().
    QSize minimumSize() const override {
        int width = 0;
        for (QLayoutItem* item : items_) width = std::max(width, item->minimumSize().width());
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right(), 0};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

private:
    // Stacks the items and returns the full height, margins included. With margins of 5 above and
    // below, a gap of -10 and heights of 100 and 50, the cards start at 5 and 95 and the result is
    // 150.
    int place(const QRect& rect, bool apply) const {
        const QMargins m = contentsMargins();
        const int width = rect.width() - m.left() - m.right();
        int y = rect.top() + m.top();
        bool first = true;
        for (QLayoutItem* item : items_) {
            // A hidden card takes neither height nor gap, and `first` stays set until a visible
            // one comes, so no gap precedes the top card.
            if (item->isEmpty()) continue;
            if (!first) y += gap_;
            first = false;
            const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            if (apply) item->setGeometry(QRect(rect.left() + m.left(), y, width, height));
            y += height;
        }
        return y + m.bottom() - rect.top();
    }

    std::vector<QLayoutItem*> items_;
    int gap_;
};

// Fills the page behind the cards, asking the theme for the colour at each paint instead of
// keeping a copy.
class Canvas final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(ThemeColor::canvas));
    }
};

QWidget* column(QWidget* owner, int spacing) {
    auto* box = new QWidget(owner);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace

CaptureSettingsView::CaptureSettingsView(CaptureController& controller, PreferencesModel& preferences,
                                         CaptureActionPicker::Setter setCaptureAction, SystemSettingsPanes& panes,
                                         Clipboard& clipboard, bool settingsInMemory, QWidget* parent)
    : QScrollArea(parent), controller_(controller), preferences_(preferences) {
    setWidgetResizable(true);
    // A bar that is always there keeps the cards' width steady, so text does not wrap anew when
    // the page grows past the fixed height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(pageHeight);
    setFrameShape(QFrame::NoFrame);
    // Tab goes to the controls (the area scrolls to each); the area itself is no stop.
    setFocusPolicy(Qt::NoFocus);

    auto* canvas = new Canvas;
    // With a shadow of 8 above and 16 below, the spacing is 12 - 16 - 8 = -12: the widgets overlap
    // by 12 and the panels inside them still stand 12 apart.
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    // 16 around the panels and 12 between them, the shadows taken off.
    auto* cardsLayout = new CardColumn(canvas, 12 - shadow.bottom() - shadow.top());
    // The bottom margin stops at zero, since a negative one would cut the last card's shadow off
    // at the end of the page.
    cardsLayout->setContentsMargins(16 - shadow.left(), 16 - shadow.top(), 16 - shadow.right(),
                                    std::max(0, 16 - shadow.bottom()));

    QWidget* status = column(canvas, 8);
    watch_ = new TrailingSwitchRow(Wording::text("Watch for new screenshots"), status);
    // The binding deals with the switch's value; refresh() sets no more than whether it is
    // enabled.
    PreferenceBinding::bindSwitch(*watch_, preferences_, &AppPreferences::watchingEnabled);
    watcherStatus_ = new WatcherStatusView(controller_, status);
    routingWarning_ = new NoteLine(QStringLiteral("exclamationmark.triangle"), TextStyle::caption, NoteLine::orange,
                                   status);
    saveError_ = new SaveErrorLine(preferences_, status);
    settingsWriteError_ = new NoteLine(QStringLiteral("exclamationmark.triangle"), TextStyle::caption, NoteLine::red,
                                       status);
    for (QWidget* line : std::initializer_list<QWidget*>{watch_, watcherStatus_, routingWarning_, saveError_,
                                                         settingsWriteError_})
        status->layout()->addWidget(line);

    options_ = new ScreenshotOptionsView(controller_, preferences_, settingsInMemory);
    folders_ = new FolderSetupView(controller_, preferences_, clipboard);
    behavior_ = new CaptureBehaviorView(controller_, preferences_, std::move(setCaptureAction), panes);
    // The order here is the order on the page and in cards(). The titles are looked up through
    // Wording::text() in the loop.
    const std::pair<const char*, QWidget*> contents[] = {
        {"Status", status},
        {"macOS screenshots", options_},
        {"Folders", folders_},
        {"After a screenshot", behavior_},
    };
    for (const auto& [title, content] : contents) {
        Card* card = SettingsPage::card(Wording::text(title), content);
        cardsLayout->addWidget(card);
        cards_.append(card);
    }
    // The canvas was made without a parent; the scroll area owns it from here. Its layout must
    // already be set at this point.
    setWidget(canvas);
    // Must follow setWidget(): Qt links two widgets in the Tab order only when they are in the
    // same window.
    orderFocus();

    connect(&controller_, &CaptureController::lastWarningChanged, this, &CaptureSettingsView::refresh);
    connect(&controller_, &CaptureController::lastSettingsWriteErrorChanged, this, &CaptureSettingsView::refresh);
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &CaptureSettingsView::refresh);
    // Signals report later changes, so the first state has to be read by hand.
    refresh();
}

void CaptureSettingsView::orderFocus() {
    // Top to bottom as the cards read, so Tab walks the page as a user sees it.
    QList<QWidget*> order{watch_->switchButton()};
    // Takes the buttons that exist now. orderFocus() runs once, so a button added to the watcher
    // status later would not be placed in this chain.
    for (PillButton* button : watcherStatus_->findChildren<PillButton*>()) order.append(button);
    order += {options_->instantEditorSwitch()->switchButton(), options_->saveHereButton(), options_->restoreButton(),
              folders_->useDedicatedButton(), folders_->useSystemFolderButton(), folders_->chooseFolderButton(),
              folders_->refreshButton(), folders_->testCaptureRow()->button()};
    for (const CaptureAction action : allCases<CaptureAction>()) order.append(behavior_->picker()->card(action));
    order += {behavior_->picker()->notificationSettingsButton(), behavior_->picker()->clipboardSwitch()->switchButton()};
    for (QAbstractButton* radio : behavior_->handlingGroup()->buttons()) order.append(radio);
    order.append(behavior_->chooseDestinationButton());
    // Links neighbours pairwise: A, B, C becomes (A, B) and then (B, C). Each call builds on the
    // one before, so the pairs must go from front to back.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// The switch has no default, which lets the compiler point out a new warning that has no text. A
// value outside the enum gives an empty string.
QString CaptureSettingsView::warningText(RoutingWarning warning) {
    switch (warning) {
    case RoutingWarning::noDestinationConfigured:
        return Wording::text("Last screenshot kept in place: no destination folder is set.");
    case RoutingWarning::destinationIsSourceFolder:
        return Wording::text("Last screenshot kept in place: the destination is the watched folder.");
    case RoutingWarning::copyFailed:
        return Wording::text("Could not copy the last screenshot to the destination; the original was kept.");
    case RoutingWarning::originalNotRemoved:
        return Wording::text("The last screenshot was copied, but the original could not be removed.");
    }
    return {};
}

// Nothing is redrawn directly here; the views follow the controller's change signals.
void CaptureSettingsView::comesOnScreen() { controller_.refreshSystemState(); }

void CaptureSettingsView::refresh() {
    // Without a watched folder the switch shows the stored value but cannot change it.
    watch_->setEnabled(preferences_.preferences().sourceFolder.has_value());
    // The warning is optional and is read only when present. Without one the note is hidden and
    // its old text stays, unseen, until the next warning replaces it.
    const auto& warning = controller_.lastWarning();
    routingWarning_->setVisible(warning.has_value());
    if (warning) routingWarning_->setText(warningText(*warning));
    const auto& writeError = controller_.lastSettingsWriteError();
    settingsWriteError_->setVisible(writeError.has_value());
    if (writeError)
        settingsWriteError_->setText(
            Wording::text("Couldn't save the screenshot settings: %@", {QString::fromStdString(*writeError)}));
}

} // namespace tavrelo::app
