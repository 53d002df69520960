/*
 * Builds the content of the editor window and keeps it in step with the model. The constructor
 * creates the lasting widgets and connects the model's signals to the refresh methods, which read
 * the model's present state and adjust the widgets to it, so they can run repeatedly. The floating
 * panels and the notice lie outside the content area's layout, so their geometry is computed here
 * on refresh and on resize: free functions choose the bottom bar's rectangles, and shadow margins
 * are added last. Answers given in the dialogs go back to the model, whose signals may then lead
 * into the refresh methods again.
 */
#include "Editor/Views/EditorView.h"

#include "Platform/Updates/UpdateController.h"
#include "Editor/Canvas/AnnotationCanvas.h"
#include "Editor/EditorModel.h"
#include "Editor/Views/EditorTopBar.h"
#include "Editor/Views/RecognizedTextSheet.h"
#include "Editor/Views/SensitiveDataNotice.h"
#include "Editor/Views/StyleBar.h"
#include "Editor/Views/TabStrip.h"
#include "Editor/Views/TextEntryDialog.h"
#include "Editor/Views/ToolRail.h"
#include "Editor/Views/ZoomControl.h"
#include "UI/Accessibility.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/EmptyState.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "Editor/Views/UpdateBanner.h"
#include "UI/Theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tavrelo::app {
namespace {

/// Extra width each arrangement needs beside the style bar, padding included.
constexpr int firstArrangementExtra = 236 + 12 + 12 + 236 + 32;
// Both sums mirror the geometry in placeBottomBar: 32 is panelPadding on both sides and 60 is
// styleBarInset. If either changes there without changing here, the style bar and the pill may
// overlap near a threshold.
constexpr int secondArrangementExtra = 60 + 12 + 236 + 32;
constexpr int styleBarInset = 60;
constexpr int stackedSpacing = 10;
constexpr int noticeTop = 14;

/// A surface in one theme colour.
class Surface : public QWidget {
public:
    Surface(ThemeColor color, QWidget* parent) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is looked up at each paint instead of being kept as a QColor, so the surface
        // draws whatever the theme gives at that moment.
        painter.fillRect(rect(), Theme::color(color_));
    }

private:
    ThemeColor color_;
};

// How far a widget's geometry reaches beyond its visible panel. A widget that is not a
// FloatingPanelFrame gets zero margins, and so does null, which qobject_cast passes through.
QMargins shadowOf(const QWidget* panel) {
    return qobject_cast<const FloatingPanelFrame*>(panel) ? FloatingPanelFrame::shadowMargins() : QMargins();
}

/// Puts a panel so that its panel (not its shadow) covers `panelRect`.
void placePanel(QWidget* panel, const QRect& panelRect) {
    // Positions are computed for the visible panel, but setGeometry takes the whole widget. With
    // margins of 20 on all sides, a panel of 50 by 300 at (16, 100) becomes a widget of 90 by 340
    // at (-4, 80).
    if (panel) panel->setGeometry(panelRect.marginsAdded(shadowOf(panel)));
}

} // namespace

// Tests the roomiest arrangement first. The extras add up to 528 and 340, so a style bar 600 wide
// gets arrangement 1 from a width of 1128, 2 from 940 to 1127, and 3 below that.
int bottomBarArrangement(int available, int styleBarWidth) {
    if (available >= styleBarWidth + firstArrangementExtra) return 1;
    if (available >= styleBarWidth + secondArrangementExtra) return 2;
    return 3;
}

// Works in the content area's coordinates. Nothing is clamped, so an area too small for the panels
// gives rectangles that reach past its edges.
BottomBarPlacement placeBottomBar(QSize area, QSize styleBar, QSize zoomPill) {
    constexpr int pad = EditorView::panelPadding;
    BottomBarPlacement out;
    out.arrangement = bottomBarArrangement(area.width(), styleBar.width());
    const int bottom = area.height() - pad;
    const int pillX = area.width() - pad - zoomPill.width();
    switch (out.arrangement) {
    case 1:
        // Equal flexible spaces on both sides: the style bar sits in the middle.
        out.styleBar = QRect(QPoint((area.width() - styleBar.width()) / 2, bottom - styleBar.height()), styleBar);
        // At the threshold of 1128, a style bar 600 wide spans 264 to 864 and a pill 236 wide
        // starts at 1128 - 16 - 236 = 876, which leaves 12 between them.
        out.zoomPill = QRect(QPoint(pillX, bottom - zoomPill.height()), zoomPill);
        break;
    case 2:
        // With the same widths in an area of 940, the bar spans 76 to 676 and the pill starts at
        // 688, again 12 apart.
        out.styleBar = QRect(QPoint(pad + styleBarInset, bottom - styleBar.height()), styleBar);
        out.zoomPill = QRect(QPoint(pillX, bottom - zoomPill.height()), zoomPill);
        break;
    default:
        out.styleBar = QRect(QPoint(pad + styleBarInset, bottom - styleBar.height()), styleBar);
        // The pill ends 10 above the bar. In an area 560 high, a bar 44 high starts at 500, so a
        // pill 36 high starts at 454.
        out.zoomPill =
            QRect(QPoint(pillX, out.styleBar.top() - stackedSpacing - zoomPill.height()), zoomPill);
        break;
    }
    return out;
}

// The order is also the stacking order, because placePanels raises the panels one after another.
std::array<QWidget*, 3> EditorView::floatingPanels() const { return {rail_, styleBar_, zoomPill_}; }

// Measures by sizeHint and not by the current size, so a hidden panel can be placed before it is
// shown. Null gives an invalid QSize.
QSize EditorView::panelSize(const QWidget* panel) {
    if (!panel) return {};
    const QMargins m = shadowOf(panel);
    return panel->sizeHint().shrunkBy(m);
}

// The first refresh() comes near the end because it uses the stack's pages, the path label and the
// panels without null checks. Qt parents own the widgets, which is why the destructor has nothing
// to do.
EditorView::EditorView(EditorModel& model, UpdateController& updates, Appearance& appearance,
                       AppAppearance initialAppearance, EditorViewServices services,
                       std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), model_(model), updates_(updates) {
    setMinimumSize(980, 560);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    topBar_ = new EditorTopBar(model_, appearance, initialAppearance, std::move(openSettings), this);
    connect(topBar_, &EditorTopBar::discardRequested, this, &EditorView::confirmDiscard);
    column->addWidget(topBar_);
    auto* rule = new Surface(ThemeColor::border, this);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    bannerRow_ = new Surface(ThemeColor::bar, this);
    auto* bannerLayout = new QHBoxLayout(bannerRow_);
    // The banner's shadow margins are part of the row's padding of 12 and 8.
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    // qMax stops a shadow wider than the padding from giving a negative margin: a left shadow of
    // 20 gives 0 instead of -8, and one of 5 gives 7.
    bannerLayout->setContentsMargins(qMax(0, 12 - shadow.left()), qMax(0, 8 - shadow.top()),
                                     qMax(0, 12 - shadow.right()), qMax(0, 8 - shadow.bottom()));
    banner_ = new UpdateBanner(updates_, bannerRow_);
    bannerLayout->addWidget(banner_);
    column->addWidget(bannerRow_);

    content_ = new Surface(ThemeColor::canvas, this);
    // This area can change size while the window does not, for example when the banner row
    // appears, so its own resize events are watched.
    content_->installEventFilter(this);
    column->addWidget(content_, 1);
    stack_ = new QStackedWidget(content_);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    // Only the stack is in the layout. The floating panels are its siblings, placed by hand, so
    // that they can lie over it.
    contentLayout->addWidget(stack_);

    empty_ = new EmptyState(QStringLiteral("photo.on.rectangle"), tr("No screenshots yet"),
                            tr("New screenshots from the watched folder will appear here as tabs."), stack_);
    PillButton* capture = empty_->setAction(tr("Capture"), QStringLiteral("camera"), true);
    capture->setFocusPolicy(Qt::TabFocus);
    connect(capture, &PillButton::clicked, this, [this] { model_.startCapture(); });
    stack_->addWidget(empty_);

    spinnerPage_ = new QWidget(stack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinnerLayout->addWidget(new Spinner(spinnerPage_), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage_);

    // The canvas receives these callbacks, so they hold a QPointer and do nothing once the model
    // is gone.
    const QPointer<EditorModel> weak(&model_);
    CanvasActions actions;
    actions.recognizeText = [weak](std::optional<Rect> region) {
        if (weak) weak->recognizeText(region);
    };
    actions.copyResult = [weak]() -> QCoro::Task<bool> {
        // The caller still needs a task to await, so a vanished model yields one that completes
        // with false. The inner lambda captures nothing, because its closure is destroyed at the
        // end of this statement while the coroutine may live on.
        if (!weak) return []() -> QCoro::Task<bool> { co_return false; }();
        return weak->copyResult();
    };
    actions.reportZoom = [weak](double magnification) {
        if (weak) weak->reportZoom(magnification);
    };
    canvas_ = new AnnotationCanvas(model_, std::move(actions), stack_);
    // Only the liveText pointer is moved out of `services`; the colorPanel reference is still read
    // below.
    canvas_->enableLiveText(std::move(services.liveText), services.liveTextSleeper);
    stack_->addWidget(canvas_);

    unavailable_ = new EmptyState(QStringLiteral("photo.badge.exclamationmark"), tr("Not available"),
                                  tr("The file was moved or deleted outside Tavrelo. Other tabs keep working."),
                                  stack_);
    // The stored path, verbatim, above the sentence.
    unavailablePath_ = new QLabel(unavailable_);
    // Plain text, because a file name may contain characters that QLabel would otherwise take for
    // markup.
    unavailablePath_->setTextFormat(Qt::PlainText);
    unavailablePath_->setFont(Theme::font(TextStyle::body));
    unavailablePath_->setAlignment(Qt::AlignCenter);
    unavailablePath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::useSecondaryText(unavailablePath_);
    // Relies on EmptyState using a QVBoxLayout: static_cast does not check, so a change of layout
    // there must be followed here.
    auto* unavailableLayout = static_cast<QVBoxLayout*>(unavailable_->layout());
    unavailableLayout->insertWidget(unavailableLayout->indexOf(unavailable_->titleLabel()) + 1, unavailablePath_, 0,
                                    Qt::AlignHCenter);
    stack_->addWidget(unavailable_);

    rail_ = new ToolRail(model_, content_);
    styleBar_ = new StyleBar(model_, services.colorPanel, content_);
    zoomPill_ = new ZoomControl(model_, content_);
    setNotice(new SensitiveDataNotice(model_, content_));

    textEntry_ = new TextEntryDialog(this);
    connect(textEntry_, &QDialog::accepted, this, [this] {
        // An accepted dialog may still hold no answer, and then nothing is committed.
        if (const auto answer = textEntry_->answered()) model_.commitText(*answer);
    });
    connect(textEntry_, &QDialog::rejected, this, [this] {
        const auto& pending = model_.textRequest();
        // Clears the model's request only while it is the one this dialog showed. If the model
        // withdrew it, nothing is pending any more; if a newer one has replaced it, the ids differ
        // and the newer one survives.
        if (pending && textEntry_->request() && pending->id == textEntry_->request()->id)
            model_.setTextRequest(std::nullopt);
    });

    discardBox_ = new QMessageBox(this);
    discardBox_->setWindowModality(Qt::WindowModal);
    discardBox_->setIcon(QMessageBox::Warning);
    discardBox_->setText(tr("Discard all annotations in this tab?"));
    discardBox_->setInformativeText(tr("The original screenshot is not affected. You can undo this."));
    discardButton_ = discardBox_->addButton(tr("Discard"), QMessageBox::DestructiveRole);
    QPushButton* keep = discardBox_->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Return nor Escape discards
    // anything by accident.
    discardBox_->setDefaultButton(keep);
    discardBox_->setEscapeButton(keep);
    connect(discardBox_, &QMessageBox::finished, this, [this] {
        // Reset before the early return, because cancelling must also let confirmDiscard open the
        // box again.
        confirmDiscard_ = false;
        if (discardBox_->clickedButton() != discardButton_) return;
        model_.discardAnnotations();
        // The selection could otherwise name an annotation that has just been discarded.
        model_.setSelectedAnnotationID(std::nullopt);
    });

    errorBox_ = new QMessageBox(this);
    errorBox_->setWindowModality(Qt::WindowModal);
    errorBox_->setIcon(QMessageBox::Critical);
    errorBox_->setText(tr("Error"));
    QPushButton* ok = errorBox_->addButton(tr("OK"), QMessageBox::AcceptRole);
    errorBox_->setDefaultButton(ok);
    errorBox_->setEscapeButton(ok);
    // This also runs after refreshError calls done(0), when the message is already gone. The box
    // is hidden before finished is emitted, so a change signalled from here does not close it a
    // second time.
    connect(errorBox_, &QMessageBox::finished, this, [this] { model_.clearErrorMessage(); });

    // One change in the model may emit several of these signals. That is harmless, since refresh()
    // derives its result from the model's state and not from the signal.
    for (auto signal : {&EditorModel::tabsChanged, &EditorModel::selectedIDChanged})
        connect(&model_, signal, this, &EditorView::refresh);
    for (auto signal : {&EditorModel::sessionChanged, &EditorModel::loadStateChanged, &EditorModel::imageChanged})
        connect(&model_, signal, this, &EditorView::refresh);
    connect(&model_, &EditorModel::textRequestChanged, this, &EditorView::refreshTextEntry);
    connect(&model_, &EditorModel::errorMessageChanged, this, &EditorView::refreshError);
    connect(&model_, &EditorModel::sensitiveDataNoticeChanged, this, &EditorView::refreshNotice);
    connect(&model_, &EditorModel::recognizedTextChanged, this, &EditorView::refreshRecognizedText);
    connect(&updates_, &UpdateController::stateChanged, this, &EditorView::refreshBanner);
    // A new set of chips may change the top bar's focusOrder(), so the whole chain is built again.
    connect(topBar_->tabStrip(), &TabStrip::chipsChanged, this, &EditorView::orderFocus);
    refresh();
    refreshBanner();
    orderFocus();
}

void EditorView::orderFocus() {
    QList<QWidget*> areas = topBar_->focusOrder();
    areas << bannerRow_ << notice_ << rail_ << stack_ << styleBar_ << zoomPill_;
    Accessibility::chainTabOrder(areas);
}

EditorView::~EditorView() = default;

void EditorView::setNotice(QWidget* notice) {
    // std::exchange stores the new pointer before the old widget is destroyed, so notice_ does not
    // dangle while that destructor runs.
    delete std::exchange(notice_, notice);
    if (!notice_) return;
    notice_->setParent(content_);
    notice_->hide();
    // With the flag back at false, refreshNotice() treats a notice the model already has as newly
    // arrived and brings it in; without one, the widget stays hidden.
    noticeShown_ = false;
    if (zoomPill_) orderFocus();
    refreshNotice();
}

void EditorView::setUpdateBanner(QWidget* banner) {
    delete std::exchange(banner_, banner);
    // Deleting the old banner has already taken it out of the layout, and addWidget makes the row
    // the new banner's parent.
    if (banner_) bannerRow_->layout()->addWidget(banner_);
    refreshBanner();
}

void EditorView::refresh() {
    EditorContentState state = EditorContentState::loading;
    if (model_.tabs().empty()) {
        state = EditorContentState::empty;
    } else {
        switch (model_.currentLoadState()) {
        case ImageLoadState::loading:
            state = EditorContentState::loading;
            break;
        case ImageLoadState::loaded:
            state = EditorContentState::canvas;
            break;
        case ImageLoadState::unavailable:
            state = EditorContentState::unavailable;
            break;
        }
    }
    // A canvas shown again starts afresh: its next image fits.
    if (state_ == EditorContentState::canvas && state != EditorContentState::canvas) canvas_->reset();
    // Stored only after the check above, which needs the previous state. Going from one loaded tab
    // straight to another keeps the state at canvas, so no reset happens here.
    state_ = state;
    switch (state) {
    case EditorContentState::empty:
        stack_->setCurrentWidget(empty_);
        break;
    case EditorContentState::loading:
        stack_->setCurrentWidget(spinnerPage_);
        break;
    case EditorContentState::canvas:
        stack_->setCurrentWidget(canvas_);
        break;
    case EditorContentState::unavailable:
        stack_->setCurrentWidget(unavailable_);
        break;
    }
    const EditorTab* tab = model_.selectedTab();
    // Updated in every state, so the path is already right when the page comes up; without a
    // selected tab it is cleared.
    unavailablePath_->setText(tab ? QString::fromStdString(tab->record.original().path()) : QString());

    // Stricter than the canvas state: a loaded image without a session shows the canvas but no
    // panels.
    panelsShown_ = model_.tabs().size() > 0 && model_.currentLoadState() == ImageLoadState::loaded &&
                   model_.currentSession() != nullptr;
    for (QWidget* panel : floatingPanels()) panel->setVisible(panelsShown_);
    placePanels();
}

void EditorView::placePanels() {
    const QSize area = content_->size();
    const QSize railSize = panelSize(rail_);
    // Centred vertically: a rail 400 high in an area 700 high starts at 150.
    placePanel(rail_, QRect(QPoint(panelPadding, (area.height() - railSize.height()) / 2), railSize));
    const QSize styleSize = panelSize(styleBar_);
    const QSize pillSize = panelSize(zoomPill_);
    const BottomBarPlacement placement = placeBottomBar(area, styleSize, pillSize);
    arrangement_ = placement.arrangement;
    placePanel(styleBar_, placement.styleBar);
    placePanel(zoomPill_, placement.zoomPill);
    // Raising puts the panels above the stack. placeNotice() comes afterwards and raises the
    // notice above the panels.
    for (QWidget* panel : floatingPanels()) panel->raise();
    placeNotice();
}

void EditorView::placeNotice() {
    if (!notice_) return;
    // The limit applies to the widget with its shadow: in an area 980 wide it is at most 948. The
    // height is left free.
    const QSize size = notice_->sizeHint().boundedTo(QSize(content_->width() - 2 * panelPadding, QWIDGETSIZE_MAX));
    // 0 is hidden and 1 is at rest. While a slide exists its value counts, so a resize in
    // mid-slide keeps the notice on its path.
    const qreal progress = noticeSlide_ ? noticeSlide_->currentValue().toReal() : (noticeShown_ ? 1.0 : 0.0);
    const QMargins shadow = shadowOf(notice_);
    const QSize panel = size.shrunkBy(shadow);
    // From just above the top edge down to its place, 14 below it.
    const int restingTop = noticeTop;
    // High enough to hide the lower shadow too. A panel 60 high with a bottom shadow of 20 starts
    // at -80, and halfway through its top is at -80 + 94 * 0.5 = -33.
    const int hiddenTop = -panel.height() - shadow.bottom();
    const int top = qRound(hiddenTop + (restingTop - hiddenTop) * progress);
    placePanel(notice_, QRect(QPoint((content_->width() - panel.width()) / 2, top), panel));
    notice_->raise();
}

void EditorView::refreshNotice() {
    if (!notice_) return;
    const bool show = model_.sensitiveDataNotice().has_value();
    // Still shown or still hidden: only the place is updated, since the size hint may have
    // changed, and a running slide goes on.
    if (show == noticeShown_) {
        placeNotice();
        return;
    }
    noticeShown_ = show;
    // The old slide has to go before a new effect is set below. Its valueChanged handler holds a
    // pointer to the old effect, which setGraphicsEffect deletes.
    delete std::exchange(noticeSlide_, nullptr);
    // The end of both the animated and the immediate path. The widget is hidden only here, so it
    // stays visible while it slides out.
    auto finish = [this] {
        notice_->setGraphicsEffect(nullptr);
        if (!noticeShown_) notice_->hide();
        placeNotice();
    };
    if (!Animations::enabled()) {
        if (show) notice_->show();
        finish();
        return;
    }
    auto* fade = new QGraphicsOpacityEffect(notice_);
    notice_->setGraphicsEffect(fade);
    notice_->show();
    noticeSlide_ = new QVariantAnimation(this);
    noticeSlide_->setDuration(static_cast<int>(noticeAnimation.count()));
    noticeSlide_->setEasingCurve(QEasingCurve::OutCubic);
    noticeSlide_->setStartValue(show ? 0.0 : 1.0);
    noticeSlide_->setEndValue(show ? 1.0 : 0.0);
    connect(noticeSlide_, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
        fade->setOpacity(value.toReal());
        placeNotice();
    });
    connect(noticeSlide_, &QVariantAnimation::finished, this, [this, finish] {
        // The animation is still emitting this signal, so it must not be deleted directly.
        // Clearing the pointer before finish() makes placeNotice() use noticeShown_ for the final
        // position.
        noticeSlide_->deleteLater();
        noticeSlide_ = nullptr;
        finish();
    });
    // A stopped animation emits no valueChanged, so the starting opacity and position are set by
    // hand; otherwise the notice could appear for a moment at full opacity.
    fade->setOpacity(show ? 0.0 : 1.0);
    placeNotice();
    noticeSlide_->start();
}

void EditorView::refreshBanner() {
    const UpdateState& state = updates_.state();
    // Hiding the row removes its padding as well. The content area then changes size, and the
    // event filter places the panels again.
    bannerRow_->setVisible(state.kind() == UpdateState::Kind::readyToInstall);
}

void EditorView::refreshTextEntry() {
    const auto& request = model_.textRequest();
    if (!request) {
        if (textEntry_->isVisible()) textEntry_->reject();
        return;
    }
    // The same id means the dialog already shows this request, and presenting it again could
    // overwrite what the user is typing. A different id is presented in the open dialog without
    // rejecting it first.
    if (textEntry_->isVisible() && textEntry_->request() && textEntry_->request()->id == request->id) return;
    textEntry_->present(*request);
    // open() returns at once; the answer arrives through the accepted and rejected handlers.
    textEntry_->open();
}

RecognizedTextSheet* EditorView::recognizedTextSheet() const { return sheet_.data(); }

void EditorView::refreshRecognizedText() {
    const auto& shown = model_.recognizedText();
    if (!shown) {
        if (sheet_ && sheet_->isVisible()) sheet_->reject();
        return;
    }
    // Once per presentation: a new result gets a sheet of its own.
    if (sheet_ && sheet_->isVisible() && sheet_->result().id == shown->id) return;
    // deleteLater covers a call that comes from one of the old sheet's own signals. A sheet that
    // was closed is replaced even when the result's id is unchanged.
    if (sheet_) sheet_->deleteLater();
    sheet_ = new RecognizedTextSheet(model_, this);
    sheet_->open();
}

void EditorView::refreshError() {
    const auto& message = model_.errorMessage();
    if (!message) {
        if (errorBox_->isVisible()) errorBox_->done(0);
        return;
    }
    errorBox_->setInformativeText(*message);
    // A second error while the box is open only replaces its text.
    if (!errorBox_->isVisible()) errorBox_->open();
}

void EditorView::confirmDiscard() {
    // A repeated request while the box is open is ignored; the box's finished handler clears the
    // flag.
    if (confirmDiscard_) return;
    confirmDiscard_ = true;
    discardBox_->open();
}

bool EditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) placePanels();
    // The event is only observed and still goes on to the content area.
    return QWidget::eventFilter(watched, event);
}

void EditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The counterpart of windowDidClose(), which EditorWindow::closeEvent sends.
    model_.windowDidShow();
}

void EditorView::releaseCaches() {
    canvas_->releaseCaches();
}

void EditorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::bar));
}

} // namespace tavrelo::app
