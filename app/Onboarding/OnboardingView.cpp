/*
 * Builds a five-step setup window, with a sidebar of step rows and an appearance switcher beside
 * sliding pages and a shared footer, and carries out the choices made in it. The build methods
 * create the widgets once; from then on refresh() and its helpers derive what is shown from step_,
 * the pending choices and the services, whose change signals lead back to refresh(). setStep()
 * changes pages, and stepCameOnScreen() starts whatever the new page needs. Folder choices stay in
 * members until Continue on the folder step runs useFolder(), which creates the folder, adopts it
 * and moves on only when that was saved. finish() records completion and calls the owner's
 * callback.
 */
#include "Onboarding/OnboardingView.h"

#include "Platform/FileDialogs.h"
#include "Platform/Updates/UpdateController.h"
#include "Capture/CaptureController.h"
#include "CaptureMonitor/ScreenshotFolderAdvisor.h"
#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Appearance.h"
#include "UI/Formatters.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/Hairline.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/SymbolView.h"
#include "Onboarding/LaunchWindowCloser.h"
#include "Onboarding/OnboardingBlocks.h"
#include "Settings/Capture/CaptureActionPicker.h"
#include "Settings/Capture/SystemChangesTable.h"
#include "Settings/LoginItemControls.h"
#include "Settings/PreferenceBinding.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QApplication>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <filesystem>
#include <system_error>

namespace tavrelo::app {
namespace {

// Paths are held as raw file name bytes, so they are decoded with the file system's encoding.
// Messages elsewhere in the code use QString::fromStdString, which assumes UTF-8 and is not meant
// for file names.
QString qPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The text is shown as plain text because a QLabel otherwise detects rich text by itself and would
// interpret markup in it.
QLabel* wrapping(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(style));
    return label;
}

QLabel* secondary(const QString& text, TextStyle style, QWidget* parent) {
    QLabel* label = wrapping(text, style, parent);
    Theme::useSecondaryText(label);
    return label;
}

/// A coloured symbol beside wrapping callout text (warnings, the error line,
/// the tidy-folder hint); `colouredText` false keeps the text secondary.
NoteLine* symbolLine(const QString& symbol, std::function<QColor()> color, bool colouredText, QWidget* parent) {
    return new NoteLine(symbol, TextStyle::callout, std::move(color), parent,
                        {.gap = 6, .secondaryText = !colouredText});
}

/// "Skip Setup": a plain text button in the secondary colour.
class PlainButton final : public HoverButton {
public:
    PlainButton(const QString& title, QWidget* parent) : HoverButton(parent) {
        setText(title);
        setFont(Theme::font(TextStyle::body));
        // Tab reaches the button but a click does not give it focus, so the focus ring drawn in
        // paintEvent() appears for keyboard users.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The hint is the text's width plus 4 pixels on each side, at a height of 28. With the Fixed
    // size policy this hint is also the final size, so a longer translation widens the button
    // instead of being cut off.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 8, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = isHovered() ? Theme::primaryText() : Theme::secondaryText();
        // Pressing scales the alpha of whichever colour hovering chose: an opaque ink goes from
        // 1.0 to 0.8, and one already at 0.5 would go to 0.4.
        if (isDown()) ink.setAlphaF(ink.alphaF() * 0.8f);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Theme::accent(), 2));
            // A pen 2 wide is centred on its path, so moving the path in by 1 keeps the whole ring
            // inside the widget, where it is not clipped.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
        }
    }
};

/// A step's column. Floating panels keep their shadow inside their geometry,
/// so the column widens each panel by its side shadow margins: the panel
/// itself then lines up with the cards and texts above and below it (the
/// step's scroll area leaves that much room on each side).
class PanelColumnLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    // The base class places everything first, then each visible panel is widened from the place it
    // was given. With side margins of 12, a panel given x 12 and width 500 ends at x 0 and width
    // 524. Heights and vertical positions stay as the box layout computed them.
    void setGeometry(const QRect& rect) override {
        QVBoxLayout::setGeometry(rect);
        const QMargins shadow = FloatingPanelFrame::shadowMargins();
        for (int i = 0; i < count(); ++i) {
            // Spacers and nested layouts have no widget and other widgets fail the cast, so both
            // are passed over. A panel inside a nested layout is therefore not widened; it has to
            // be a direct item of the column.
            auto* panel = qobject_cast<FloatingPanelFrame*>(itemAt(i)->widget());
            if (!panel || panel->isHidden()) continue;
            const QRect given = itemAt(i)->geometry();
            panel->setGeometry(given.adjusted(-shadow.left(), 0, shadow.right(), 0));
        }
    }
};

/// A step's scroll area. Its content is as tall as its wrapped texts need at
/// the width it is given (QScrollArea itself sizes by the unwrapped hint,
/// which would hand the surplus to the texts as gaps), and at least as tall
/// as the area, so the content's trailing stretch takes the rest.
class StepScrollArea final : public QScrollArea {
public:
    explicit StepScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        // The area must not resize its content itself, because fit() alone decides that size and
        // the two would compete.
        setWidgetResizable(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAutoFillBackground(false);
        viewport()->setAutoFillBackground(false);
    }
    // Takes the content over through setWidget() and watches it for layout requests. The filter is
    // what makes later text or visibility changes reach fit(), so content should be set here and
    // not with setWidget() directly.
    void setContent(QWidget* content) {
        setWidget(content);
        content->installEventFilter(this);
        fit();
    }
    void fit() {
        QWidget* content = widget();
        if (!content) return;
        // The width without a bar first; with one when the content needs it.
        int width = viewport()->width();
        // A visible bar has already been taken off the viewport's width, so its width is
        // subtracted only while it is hidden and about to be needed. With a viewport of 500 by 400
        // and a bar of 15, content needing 430 at width 500 is measured again at 485.
        if (!verticalScrollBar()->isVisible() && content->heightForWidth(width) > viewport()->height())
            width -= verticalScrollBar()->sizeHint().width();
        // heightForWidth() gives -1 for content without a height that depends on its width; the
        // maximum then falls back to the viewport's height.
        const int height = std::max(viewport()->height(), content->heightForWidth(width));
        // Resizing only on a real difference keeps a layout request that changes nothing from
        // causing another round of resizing.
        if (content->size() != QSize(width, height)) content->resize(width, height);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sees the request before the content has handled it, so the fit is queued and
        // measures the layout afterwards. The event itself is passed on, since the content still
        // needs it for its own layout.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
        return QScrollArea::eventFilter(watched, event);
    }
};

/// The content pane of a step: transparent, so the canvas colour shows.
QWidget* column(QWidget* parent, int spacing, QVBoxLayout** layout) {
    // Returns the pane and hands its layout back through the pointer, so that callers can fill it.
    // The margins are zero because the space around a step comes from wrapInScroll().
    auto* widget = new QWidget(parent);
    auto* box = new PanelColumnLayout(widget);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

// The index is the step number used by step_, rows_, scrolls_ and the switches below. Inserting a
// step means changing this order, the order of the build calls and those switches together.
const char* const stepTitles[OnboardingView::stepCount] = {"Welcome", "macOS", "On capture", "First screenshot",
                                                           "Ready"};

QKeySequence printKey() { return QKeySequence(Qt::Key_Print); }

} // namespace

// The sources are tried in order of how deliberate they are: a folder just picked, a stored one
// that is not generic, then a default that depends on the choice made. With Desktop stored and
// nothing picked, "Yes" gives the recommended folder and "No" gives the one the system saves to
// now.
std::string FolderProposal::proposed(const ScreenshotFolderAdvisor& advisor) const {
    // A picked folder is not tested for being generic: someone who picks Desktop in the dialog
    // gets Desktop.
    if (pendingFolder) return *pendingFolder;
    // A generic stored folder (home, Desktop, Documents, Downloads) is passed over.
    if (storedSource && !advisor.isGeneric(*storedSource)) return *storedSource;
    if (configureScreenshotSettings) return recommendedFolder;
    return systemFolder;
}

OnboardingView::OnboardingView(OnboardingServices services, std::function<void()> onFinish, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), finish_(std::move(onFinish)) {
    setObjectName(QStringLiteral("onboarding"));
    setWindowTitle(Wording::text("Welcome to Tavrelo"));
    setFixedSize(fixedSize);
    // Brought on screen although onboarding is already complete (a stale
    // open): it goes without being seen.
    new LaunchWindowCloser(this, [model = QPointer<PreferencesModel>(&services_.preferences)] {
        // The model is held through a QPointer, so once it is gone the condition is simply false
        // instead of reading a dead object.
        return model && model->preferences().hasCompletedOnboarding;
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("onboardingContent"));
    content->setAutoFillBackground(true);
    auto* contentLayout = new QVBoxLayout(content);
    // 40 at the sides, of which the steps' scroll areas keep 12 for the
    // panels' shadows; the footer gets the same 12 back.
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    // With shadow margins of 12 the layout keeps 28 at the sides. The 12 added again inside each
    // scroll area and in the footer bring texts and buttons to 40, while a panel's shadow may
    // reach out to 28.
    contentLayout->setContentsMargins(40 - shadow.left(), 52, 40 - shadow.right(), 28);
    contentLayout->setSpacing(0);

    // The steps slide inside a clipping host, never over the sidebar.
    host_ = new QWidget(content);
    // Each build call appends its scroll area to scrolls_ through wrapInScroll(). A braced list is
    // evaluated from left to right, so the areas land in step order and scrolls_.at(i) belongs to
    // step i.
    pages_ = {buildWelcome(), buildFolderStep(), buildCaptureStep(), buildFirstScreenshotStep(), buildReadyStep()};
    for (int i = 0; i < stepCount; ++i) {
        QScrollArea* scroll = scrolls_.at(std::size_t(i));
        // Changing a widget's parent hides it, so visibility is set afterwards. The host has no
        // layout: its pages get their geometry from showEvent() and setStep().
        scroll->setParent(host_);
        scroll->setVisible(i == 0);
    }
    contentLayout->addWidget(host_, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    skipSetup_ = new PlainButton(Wording::text("Skip Setup"), content);
    back_ = new PillButton(Wording::text("Back"), QString(), false, content);
    primary_ = new PillButton(Wording::text("Get Started"), QString(), true, content);
    footer->addWidget(skipSetup_);
    footer->addStretch(1);
    footer->addWidget(back_);
    footer->addWidget(primary_);
    auto* footerBox = new QWidget(content);
    // The fixed height includes the lower shadow of the pill buttons, which would otherwise be cut
    // off. It also keeps the pages above from shifting when buttons come and go between steps.
    footerBox->setFixedHeight(32 + PillButton::shadowMargins().bottom());
    footerBox->setLayout(footer);
    footer->setContentsMargins(shadow.left(), 0, shadow.right(), 0);
    contentLayout->addWidget(footerBox);
    row->addWidget(content, 1);

    connect(skipSetup_, &QAbstractButton::clicked, this, [this] { finish(false); });
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (step_ >= 1) setStep(step_ - 1);
    });
    connect(primary_, &QAbstractButton::clicked, this, &OnboardingView::primaryAction);
    // The kit's buttons have no default button: Return and Enter press the
    // primary one, wherever the focus is in this window.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut goes through click(), so the keyboard takes the same path to
            // primaryAction() as the mouse.
            if (primary_->isEnabled()) primary_->click();
        });
    }

    // One animation serves every step change. Its end points and handlers are set anew in
    // setStep(), because they depend on which two pages are involved.
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(int(stepAnimation.count()));
    slide_->setEasingCurve(QEasingCurve::OutCubic);

    // Whichever service changes, the whole view is derived again from current state. The slots
    // therefore need no arguments, and a new source of state only needs its signal connected here.
    connect(&services_.preferences, &PreferencesModel::preferencesChanged, this, &OnboardingView::refresh);
    connect(&services_.preferences, &PreferencesModel::lastSaveErrorChanged, this, &OnboardingView::refresh);
    connect(&services_.capture, &CaptureController::systemLocationChanged, this, &OnboardingView::refresh);
    connect(&services_.capture, &CaptureController::showsFloatingThumbnailChanged, this, &OnboardingView::refresh);
    connect(&services_.capture, &CaptureController::testCaptureChanged, this, &OnboardingView::refresh);
    connect(&services_.updates, &UpdateController::stateChanged, this, &OnboardingView::refresh);
    connect(&services_.updates, &UpdateController::automaticUpdatesEnabledChanged, this, &OnboardingView::refresh);
    // A scheme change affects the colours and the switcher but none of the steps' states, so a
    // repaint is enough here.
    connect(&services_.appearance, &Appearance::schemeChanged, this, [this] {
        switcher_->setSelection(services_.appearance.choice());
        update();
    });
    // This comes last because refresh() uses the sidebar, all the pages and the footer buttons,
    // and those pointers are set only by the code above.
    refresh();
}

OnboardingView::~OnboardingView() = default;

// Fills rows_ and switcher_, which refresh() relies on. The labels inherit the white text from the
// sidebar's palette, so a label added here should not be given one of the theme's text colours.
QWidget* OnboardingView::buildSidebar() {
    auto* sidebar = new SidebarBackground(this);
    sidebar->setFixedWidth(236);
    // White text on the warm gradient in both appearances.
    QPalette palette = sidebar->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    sidebar->setPalette(palette);

    auto* layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(24, 58, 24, 24);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* icon = new QLabel(sidebar);
    icon->setFixedSize(52, 52);
    QIcon appIcon(QStringLiteral(":/AppIcon"));
    if (appIcon.isNull()) appIcon = QApplication::windowIcon();
    // Passing the screen's pixel ratio asks for enough pixels to stay sharp: at a ratio of 2 the
    // 52-point icon is requested at 104 pixels.
    icon->setPixmap(appIcon.pixmap(QSize(52, 52), devicePixelRatioF()));
    icon->setAccessibleName(QString());
    header->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* product = new QLabel(QStringLiteral("Tavrelo"), sidebar);
    product->setFont(Theme::font(20, QFont::Bold));
    names->addWidget(product);
    auto* setup = new QLabel(Wording::text("Setup"), sidebar);
    setup->setFont(Theme::font(TextStyle::subheadline));
    auto* setupOpacity = new QGraphicsOpacityEffect(setup);
    setupOpacity->setOpacity(0.75);
    // The label takes ownership of the effect. The text's colour stays the inherited white and
    // only its opacity is lowered.
    setup->setGraphicsEffect(setupOpacity);
    names->addWidget(setup);
    header->addLayout(names, 1);
    layout->addLayout(header);
    layout->addSpacing(34);

    for (int i = 0; i < stepCount; ++i) {
        auto* stepRow = new StepRow(i, Wording::text(stepTitles[i]), step_, sidebar);
        rows_.push_back(stepRow);
        layout->addWidget(stepRow);
        // Gaps go between rows only, so five rows get four gaps and the stretch follows the last
        // row directly.
        if (i + 1 < stepCount) layout->addSpacing(6);
    }
    layout->addStretch(1);
    switcher_ = new AppearanceSwitcher(services_.appearance.choice(), sidebar);
    layout->addWidget(switcher_);
    connect(switcher_, &AppearanceSwitcher::selected, this, [this](AppAppearance chosen) {
        // Applying stores the choice every time: only a change is applied.
        if (chosen != services_.appearance.choice()) services_.appearance.apply(chosen);
        // The selection is read back from the service instead of taken from the click, so the
        // switcher shows the choice actually in force.
        switcher_->setSelection(services_.appearance.choice());
    });
    return sidebar;
}

// Puts a finished page into a holder inside its own scroll area and registers that area in
// scrolls_. The index goes only into the object name; the place in scrolls_ comes from the order
// of calls. It returns the page, not the area.
QWidget* OnboardingView::wrapInScroll(QWidget* content, int index) {
    auto* scroll = new StepScrollArea(this);
    scroll->setObjectName(QStringLiteral("onboardingStep%1").arg(index));
    content->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    // Room at the sides for the panels' shadows (see PanelColumnLayout).
    const QMargins shadow = FloatingPanelFrame::shadowMargins();
    layout->setContentsMargins(shadow.left(), 0, shadow.right(), 16);
    layout->addWidget(content);
    // The holder is stretched to at least the viewport's height, and this stretch takes up the
    // surplus so that a short page stays at the top.
    layout->addStretch(1);
    holder->setAutoFillBackground(false);
    scroll->setContent(holder);
    scrolls_.push_back(scroll);
    return content;
}

QWidget* OnboardingView::buildWelcome() {
    QVBoxLayout* layout = nullptr;
    // The page starts without a parent; wrapInScroll() gives it one when the holder's layout takes
    // it in.
    QWidget* page = column(nullptr, 26, &layout);
    layout->addWidget(new StepTitle(Wording::text("Welcome to Tavrelo"),
                                    Wording::text("Screenshots, ready to share in seconds."), page));
    QVBoxLayout* features = nullptr;
    QWidget* list = column(page, 18, &features);
    features->addWidget(new FeatureRow(QStringLiteral("keyboard"), Wording::text("Keep your shortcuts"),
                                       Wording::text("Take screenshots with ⌘⇧4 or ⌘⇧5, as always.", {}, printKey()),
                                       list));
    features->addWidget(
        new FeatureRow(QStringLiteral("pencil.and.outline"), Wording::text("Annotate instantly"),
                       Wording::text("Every new screenshot opens in the editor, ready to mark up and copy."), list));
    features->addWidget(new FeatureRow(QStringLiteral("lock.shield"), Wording::text("Private by design"),
                                       Wording::text("Everything stays on your Mac. No account, no uploads."), list));
    layout->addWidget(list);
    layout->addWidget(secondary(Wording::text("Setup takes less than a minute."), TextStyle::callout, page));
    return wrapInScroll(page, 0);
}

// Creates every element the step may need, including the warnings and the error line.
// refreshFolderStep() then decides which are visible and fills in the texts that vary, so nothing
// is added or removed later.
QWidget* OnboardingView::buildFolderStep() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = column(nullptr, 12, &layout);
    auto* title = new StepTitle(
        Wording::text("Use macOS screenshots with Tavrelo?"),
        Wording::text("Keep taking screenshots with ⌘⇧4. Tavrelo can set up macOS so they reach it instantly.", {},
                      printKey()),
        page);
    layout->addWidget(title);
    layout->addSpacing(4);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(10);
    yes_ = new ChoiceCard(QStringLiteral("wand.and.stars"), Wording::text("Yes, set it up for me"),
                          Wording::text("Recommended"), true, page);
    no_ = new ChoiceCard(QStringLiteral("hand.raised"), Wording::text("No, keep my settings"),
                         Wording::text("Tavrelo watches where macOS saves now"), false, page);
    choices->addWidget(yes_, 1);
    choices->addWidget(no_, 1);
    layout->addLayout(choices);
    connect(yes_, &QAbstractButton::clicked, this, [this] { chooseConfigure(true); });
    connect(no_, &QAbstractButton::clicked, this, [this] { chooseConfigure(false); });

    folderCard_ = new FolderCard(QString(), false, page);
    // The coroutine runs on its own after the returned task is dropped. Passing this makes a
    // QPointer, which lets it notice that the window went away while the dialog was open.
    connect(folderCard_, &FolderCard::changeRequested, this, [this] { (void)chooseFolder(this); });
    layout->addWidget(folderCard_);

    auto* tidy = symbolLine(QStringLiteral("sparkles"), NoteLine::accent, false, page);
    tidyLabel_ = tidy;
    tidyText_ = tidy->label();
    layout->addWidget(tidyLabel_);

    auto* panel = new FloatingPanelFrame(12, page);
    changesPanel_ = panel;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->setSpacing(0);
    // The table starts empty and gets its rows from refreshFolderStep(), since they depend on the
    // proposed folder and on the switch below.
    changesTable_ = new SystemChangesTable({}, panel);
    panelLayout->addWidget(changesTable_);
    panelLayout->addSpacing(8);
    panelLayout->addWidget(new Hairline(panel));
    panelLayout->addSpacing(8);
    auto* instantLabel = new QWidget(panel);
    auto* instantTexts = new QVBoxLayout(instantLabel);
    instantTexts->setContentsMargins(0, 0, 0, 0);
    instantTexts->setSpacing(1);
    instantTexts->addWidget(wrapping(Wording::text("Open the editor instantly"), TextStyle::body, instantLabel));
    instantTexts->addWidget(secondary(
        Wording::text("Hides the macOS floating thumbnail, which delays each screenshot by about 5 seconds."),
        TextStyle::caption, instantLabel));
    instantRow_ = new TrailingSwitchRow(instantLabel, Wording::text("Open the editor instantly"), panel);
    instantRow_->setChecked(instantEditor_);
    // The switch only changes instantEditor_ for now. The value goes into the previewed changes at
    // once and reaches the system through useFolder().
    connect(instantRow_, &TrailingSwitchRow::clicked, this, [this](bool on) { setInstantEditor(on); });
    panelLayout->addWidget(instantRow_);
    layout->addWidget(changesPanel_);

    auto* clipboard = symbolLine(QStringLiteral("exclamationmark.triangle.fill"), NoteLine::orange, true, page);
    clipboard->label()->setText(Wording::text(
        "macOS is sending screenshots to the clipboard, so Tavrelo can't see them. Choose “Yes” to fix it."));
    clipboardWarning_ = clipboard;
    layout->addWidget(clipboardWarning_);
    auto* folderWarning = symbolLine(QStringLiteral("exclamationmark.triangle.fill"), NoteLine::orange, true, page);
    folderWarning_ = folderWarning;
    folderWarningText_ = folderWarning->label();
    layout->addWidget(folderWarning_);

    auto* error = symbolLine(QStringLiteral("exclamationmark.triangle.fill"), NoteLine::orange, true, page);
    errorLine_ = error;
    errorText_ = error->label();
    layout->addWidget(errorLine_);
    applyCaption_ = secondary(Wording::text("Changes are applied when you continue (the menu bar blinks for a moment "
                                            "while macOS reloads them). You can restore them in Settings."),
                              TextStyle::caption, page);
    layout->addWidget(applyCaption_);
    return wrapInScroll(page, 1);
}

// The picker is given the preferences and the setter for the action, so this view keeps no pending
// choice for the step and Continue has only to move on.
QWidget* OnboardingView::buildCaptureStep() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = column(nullptr, 16, &layout);
    layout->addWidget(new StepTitle(Wording::text("When you take a screenshot"),
                                    Wording::text("Choose what Tavrelo does. You can change it any time in Settings."),
                                    page));
    layout->addWidget(
        new CaptureActionPicker(services_.preferences, services_.setCaptureAction, services_.panes, false, page));
    return wrapInScroll(page, 2);
}

QWidget* OnboardingView::buildFirstScreenshotStep() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = column(nullptr, 28, &layout);
    layout->addWidget(new StepTitle(Wording::text("Take your first screenshot"),
                                    Wording::text("Press these keys and select any part of the screen."), page));
    // One cap for the key the desktop takes screenshots with: it is pressed
    // alone, so no modifier caps go with it.
    auto* caps = new QWidget(page);
    auto* capsRow = new QHBoxLayout(caps);
    capsRow->setContentsMargins(0, 0, 0, 0);
    capsRow->setSpacing(12);
    auto* cap = new KeyCap(Wording::text("⌘", {}, printKey()), caps);
    cap->setAccessibleName(QString());
    capsRow->addWidget(cap);
    capsRow->addStretch(1);
    // The row carries one spoken name and the cap's own name is blank, so a screen reader
    // announces the keys once.
    caps->setAccessibleName(Wording::text("Command Shift 4"));
    layout->addWidget(caps);

    auto* status = new QWidget(page);
    // The fixed height lets the three status lines replace each other without moving the page.
    status->setFixedHeight(32);
    // The order of insertion is the contract with refreshFirstScreenshotStep(): 0 is waiting, 1 is
    // timed out and 2 is succeeded.
    statusLine_ = new QStackedLayout(status);

    auto* waiting = new QWidget(status);
    auto* waitingRow = new QHBoxLayout(waiting);
    waitingRow->setContentsMargins(0, 0, 0, 0);
    waitingRow->setSpacing(8);
    waitingRow->addWidget(new Spinner(waiting));
    auto* waitingText = new QLabel(Wording::text("Waiting for a screenshot…"), waiting);
    waitingText->setFont(Theme::font(Theme::pixelSize(TextStyle::body), QFont::Medium));
    Theme::useSecondaryText(waitingText);
    waitingRow->addWidget(waitingText);
    waitingRow->addStretch(1);
    statusLine_->addWidget(waiting);

    auto* timedOut = new QWidget(status);
    auto* timedOutRow = new QHBoxLayout(timedOut);
    timedOutRow->setContentsMargins(0, 0, 0, 0);
    timedOutRow->setSpacing(12);
    auto* noShot = symbolLine(QStringLiteral("exclamationmark.circle"), NoteLine::orange, true, timedOut);
    noShot->label()->setText(Wording::text("No screenshot detected yet."));
    noShot->label()->setFont(Theme::font(Theme::pixelSize(TextStyle::body), QFont::Medium));
    noShot->label()->setWordWrap(false);
    // As wide as its text, so "Try Again" follows it.
    noShot->label()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    timedOutRow->addWidget(noShot);
    auto* tryAgain = new PillButton(Wording::text("Try Again"), QString(), false, timedOut);
    // Nothing is switched by hand here: when the capture controller reports its new state,
    // refresh() picks the matching status line.
    connect(tryAgain, &QAbstractButton::clicked, this, [this] { services_.capture.beginTestCapture(); });
    timedOutRow->addWidget(tryAgain);
    timedOutRow->addStretch(1);
    statusLine_->addWidget(timedOut);

    auto* succeeded = symbolLine(QStringLiteral("checkmark.circle.fill"), NoteLine::green, true, status);
    succeeded->label()->setText(Wording::text("It works! Tavrelo got your screenshot."));
    succeeded->label()->setFont(Theme::font(Theme::pixelSize(TextStyle::body), QFont::Medium));
    statusLine_->addWidget(succeeded);
    layout->addWidget(status);
    return wrapInScroll(page, 3);
}

// The switches on this page act as soon as they are clicked, so Done has nothing to collect from
// them.
QWidget* OnboardingView::buildReadyStep() {
    QVBoxLayout* layout = nullptr;
    QWidget* page = column(nullptr, 22, &layout);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 40, [] { return Theme::green(); }, page));
    header->addWidget(new StepTitle(Wording::text("You're all set"), std::nullopt, page), 1);
    layout->addLayout(header);
    layout->addWidget(secondary(Wording::text("Take a screenshot whenever you like and Tavrelo takes care of it. In the "
                                              "editor, press Return to copy and get back to work."),
                                TextStyle::body, page));

    auto* panel = new FloatingPanelFrame(12, page);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 0, 16, 0);
    panelLayout->setSpacing(0);
    auto* login = new LoginItemControls(services_.loginItem, services_.panes, panel);
    login->setContentsMargins(0, 11, 0, 11);
    panelLayout->addWidget(login);
    panelLayout->addWidget(new Hairline(panel));
    trayRow_ = new TrailingSwitchRow(Wording::text("Show icon in menu bar"), panel);
    trayRow_->setContentsMargins(0, 11, 0, 11);
    PreferenceBinding::bindSwitch(*trayRow_, services_.preferences, &AppPreferences::showMenuBarIcon);
    panelLayout->addWidget(trayRow_);
    updateDivider_ = new Hairline(panel);
    panelLayout->addWidget(updateDivider_);
    updateRow_ = new QWidget(panel);
    auto* updateColumn = new QVBoxLayout(updateRow_);
    updateColumn->setContentsMargins(0, 11, 0, 11);
    updateColumn->setSpacing(2);
    updatesRow_ = new TrailingSwitchRow(Wording::text("Keep Tavrelo up to date automatically"), updateRow_);
    connect(updatesRow_, &TrailingSwitchRow::clicked, this, [this](bool on) {
        services_.updates.setAutomaticUpdates(on);
        // Reading the setting back right away makes the switch show what the controller now holds,
        // whether or not it announces a change.
        refreshReadyStep();
    });
    updateColumn->addWidget(updatesRow_);
    updateColumn->addWidget(
        secondary(Wording::text("Once a day Tavrelo asks") + QLatin1Char(' ') + services_.updateHost + QLatin1Char(' ') +
                      Wording::text("whether there is a new version and downloads it. You choose when to install it."),
                  TextStyle::caption, updateRow_));
    panelLayout->addWidget(updateRow_);
    layout->addWidget(panel);
    layout->addWidget(
        secondary(Wording::text("You can change what happens with each screenshot in Settings."), TextStyle::caption,
                  page));
    return wrapInScroll(page, 4);
}

// Worked out afresh on every call and never cached, so the folder card, the planned changes and
// Continue follow the same rules. Without a stored source folder that candidate is left empty and
// the choice falls through to the defaults.
std::string OnboardingView::proposedFolder() const {
    const AppPreferences& p = services_.preferences.preferences();
    FolderProposal proposal{
        .pendingFolder = pendingFolder_,
        .storedSource = p.sourceFolder ? std::optional<std::string>(p.sourceFolder->path()) : std::nullopt,
        .configureScreenshotSettings = configure_,
        .recommendedFolder = services_.capture.recommendedFolder(),
        .systemFolder = services_.capture.systemLocation().folder,
    };
    return proposal.proposed(services_.capture.folderAdvisor());
}

// Safe to call at any time after construction in the sense that it only reads services and updates
// widgets. Heights changed by the helpers below reach fit() a moment later, through the layout
// requests the scroll areas watch.
void OnboardingView::refresh() {
    for (StepRow* row : rows_) row->setCurrent(step_);
    // Texts that change height (warnings, errors) re-fit their step.
    for (QScrollArea* scroll : scrolls_) static_cast<StepScrollArea*>(scroll)->fit();
    switcher_->setSelection(services_.appearance.choice());
    refreshFolderStep();
    refreshFirstScreenshotStep();
    refreshReadyStep();
    refreshFooter();
}

// Derives the whole folder step from the proposal, the system's current location and configure_.
// The table and tidy hint belong to "Yes" and the two warnings to "No", so switching between the
// cards swaps one group for the other.
void OnboardingView::refreshFolderStep() {
    const std::string proposal = proposedFolder();
    const ScreenshotLocation& system = services_.capture.systemLocation();
    const ScreenshotFolderAdvisor& advisor = services_.capture.folderAdvisor();
    yes_->setSelected(configure_);
    no_->setSelected(!configure_);
    // Passing an error code selects the overloads that do not throw. symlink_status() looks at the
    // link itself, so a link whose target is gone still counts as an existing name.
    std::error_code ignored;
    // A file of that name counts as existing: only a missing name is "New".
    const bool isNew = !std::filesystem::exists(std::filesystem::symlink_status(proposal, ignored)) &&
                       !std::filesystem::is_symlink(std::filesystem::symlink_status(proposal, ignored));
    folderCard_->setFolder(qPath(proposal), isNew);

    // The hint needs all three conditions. With screenshots going to Desktop and a folder of their
    // own proposed it shows; once Desktop itself is picked the proposal is generic too, and it
    // goes.
    const bool tidy = configure_ && advisor.isGeneric(system.folder) && !advisor.isGeneric(proposal);
    tidyLabel_->setVisible(tidy);
    if (tidy)
        tidyText_->setText(Wording::text("Your screenshots now go to “%@”. A folder of their own keeps it tidy.",
                                         {Formatters::displayName(qPath(system.folder))}));
    changesPanel_->setVisible(configure_);
    // These are the same arguments useFolder() plans with, so the rows shown match what Continue
    // is about to apply.
    if (configure_) changesTable_->setChanges(services_.capture.systemSettings().plannedChanges(proposal, instantEditor_));
    instantRow_->setChecked(instantEditor_);

    const bool clipboard = !configure_ && !system.target.createsFile();
    clipboardWarning_->setVisible(clipboard);
    // The clipboard case is excluded, so at most one warning shows: a location that creates no
    // file cannot usefully be compared by folder. Both paths are standardized first, so two
    // spellings of one folder raise no warning.
    const bool elsewhere = !configure_ && !clipboard &&
                           paths::standardizedPath(proposal) != paths::standardizedPath(system.folder);
    folderWarning_->setVisible(elsewhere);
    if (elsewhere)
        folderWarningText_->setText(Wording::text("macOS saves screenshots in “%@”, not in this folder.",
                                                  {Formatters::displayName(qPath(system.folder))}));

    errorLine_->setVisible(folderError_.has_value());
    if (folderError_) errorText_->setText(*folderError_);
    // The error takes the place of the caption, which is also hidden with "No" because no settings
    // are going to be changed then.
    applyCaption_->setVisible(!folderError_ && configure_);
    // Say only what is true of the tool found: a tool whose settings Tavrelo
    // writes, one that always saves to its own folder, or none it knows.
    const ScreenshotSystemSettings& settings = services_.capture.systemSettings();
    const QString tool = QString::fromStdString(settings.toolName());
    if (tool.isEmpty())
        applyCaption_->setText(Wording::text("Changes are applied when you continue (the menu bar blinks for a moment "
                                             "while macOS reloads them). You can restore them in Settings."));
    else if (settings.isReadOnly())
        applyCaption_->setText(Wording::text("%@ always saves screenshots to its own folder; Tavrelo watches it.", {tool}));
    else
        applyCaption_->setText(
            Wording::text("Changes are applied to %@ when you continue. You can restore them in Settings.", {tool}));
}

void OnboardingView::refreshFirstScreenshotStep() {
    const TestCaptureState& test = services_.capture.testCapture();
    using Kind = TestCaptureState::Kind;
    // Every state other than timed out and succeeded shows the waiting line, including the one
    // before a test has begun. The numbers are the insertion order from
    // buildFirstScreenshotStep().
    statusLine_->setCurrentIndex(test.is(Kind::timedOut) ? 1 : test.is(Kind::succeeded) ? 2 : 0);
}

void OnboardingView::refreshReadyStep() {
    const bool offered = services_.updates.state().kind() != UpdateState::Kind::unavailable;
    // The divider goes together with its row; otherwise a stray line would remain at the bottom of
    // the panel.
    updateDivider_->setVisible(offered);
    updateRow_->setVisible(offered);
    updatesRow_->setChecked(services_.updates.automaticUpdatesEnabled());
    // While the app is not shown in the Dock this switch is locked, so the step cannot take the
    // menu bar icon away as well.
    trayRow_->setEnabled(services_.preferences.preferences().showInDock);
}

// Steps count from 0: Skip Setup shows on 0 to 2, Back on 1 to 3, and the last step has only Done.
// On step 3 the primary button is a quiet "Skip" until a test capture succeeds, then a prominent
// "Continue".
void OnboardingView::refreshFooter() {
    skipSetup_->setVisible(step_ <= 2);
    back_->setVisible(step_ >= 1 && step_ < stepCount - 1);
    const bool succeeded = services_.capture.testCapture().is(TestCaptureState::Kind::succeeded);
    switch (step_) {
    case 0:
        primary_->setText(Wording::text("Get Started"));
        primary_->setProminent(true);
        break;
    case 1:
    case 2:
        primary_->setText(Wording::text("Continue"));
        primary_->setProminent(true);
        break;
    case 3:
        primary_->setText(Wording::text(succeeded ? "Continue" : "Skip"));
        primary_->setProminent(succeeded);
        break;
    default:
        primary_->setText(Wording::text("Done"));
        primary_->setProminent(true);
        break;
    }
    primary_->updateGeometry();
    // The new label may be wider or narrower than the old one, so the button takes its new size at
    // once instead of waiting for the next layout pass.
    primary_->resize(primary_->sizeHint());
}

// step_ changes before refresh(), so rows and footer already describe the new step while the pages
// still slide. Asking for the current step does nothing and does not start its work again. Callers
// keep the number from going below 0; only the upper end is limited here.
void OnboardingView::setStep(int step) {
    if (step == step_) return;
    const int from = step_;
    step_ = step;
    QScrollArea* leaving = scrolls_.at(std::size_t(std::min(from, stepCount - 1)));
    QScrollArea* coming = scrolls_.at(std::size_t(std::min(step, stepCount - 1)));
    refresh();
    stepCameOnScreen();
    slide_->stop();
    if (leaving == coming) return;
    const QRect place(QPoint(0, 0), host_->size());
    // The host does not lay out its pages, so the incoming one is given the full area before it is
    // shown.
    coming->setGeometry(place);
    coming->show();
    // Without animations, or while the window is not on screen, the pages are swapped at once and
    // no effects are created.
    if (!Animations::enabled() || !isVisible()) {
        leaving->hide();
        return;
    }
    // The new step moves in from the trailing edge, the old one out to the
    // leading edge, each fading.
    const int direction = step > from ? 1 : -1;
    auto* comingFade = new QGraphicsOpacityEffect(coming);
    auto* leavingFade = new QGraphicsOpacityEffect(leaving);
    // A widget owns its effect and deletes the previous one when it is given another, so the fades
    // need no cleanup of their own.
    coming->setGraphicsEffect(comingFade);
    leaving->setGraphicsEffect(leavingFade);
    // The handlers of an earlier slide hold pointers to its pages and to effects that may just
    // have been deleted. They are removed before the animation is touched again, and they would
    // otherwise add up with each step change.
    slide_->disconnect(this);
    slide_->setStartValue(0.0);
    slide_->setEndValue(1.0);
    const int width = place.width();
    connect(slide_, &QVariantAnimation::valueChanged, this, [=](const QVariant& value) {
        const qreal t = value.toReal();
        coming->move(qRound(direction * width * (1 - t)), 0);
        leaving->move(qRound(-direction * width * t), 0);
        comingFade->setOpacity(t);
        leavingFade->setOpacity(1 - t);
    });
    connect(slide_, &QVariantAnimation::finished, this, [=] {
        leaving->hide();
        leaving->move(0, 0);
        coming->move(0, 0);
        // Clearing the effects deletes both fades and lets the pages paint directly again. The
        // value handler still holds those pointers, which is why the next slide disconnects it
        // first.
        coming->setGraphicsEffect(nullptr);
        leaving->setGraphicsEffect(nullptr);
    });
    slide_->start();
}

// For callers outside the buttons: with five steps, 9 becomes 4 and -1 becomes 0.
void OnboardingView::goToStep(int step) { setStep(std::clamp(step, 0, stepCount - 1)); }

void OnboardingView::chooseConfigure(bool configure) {
    configure_ = configure;
    // A folder picked under the other choice is dropped, so the proposal follows the new card.
    // After picking a folder and then choosing "No", the card goes back to the stored or the
    // system's folder.
    pendingFolder_.reset();
    refresh();
}

void OnboardingView::setInstantEditor(bool on) {
    instantEditor_ = on;
    refresh();
}

// Runs when a step is entered and when the window is shown on it, so each case must tolerate being
// repeated.
void OnboardingView::stepCameOnScreen() {
    switch (step_) {
    case 1:
        // Reads only: nothing is written until Continue.
        services_.capture.refreshSystemState();
        break;
    case 3:
        // Watching is turned on before the test begins, and it stays on if the user goes back or
        // skips afterwards, since nothing here turns it off.
        services_.preferences.update([](AppPreferences& p) { p.watchingEnabled = true; });
        // An earlier success is kept, so coming back to this step still shows it instead of
        // waiting for another screenshot.
        if (!services_.capture.testCapture().is(TestCaptureState::Kind::succeeded)) services_.capture.beginTestCapture();
        break;
    default:
        break;
    }
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Lay the visible step over the whole host (the host has its size now).
    for (QScrollArea* scroll : scrolls_) scroll->setGeometry(QRect(QPoint(0, 0), host_->size()));
    // Spontaneous show events come from the window system, for example when a minimized window
    // returns. They are left out so that they do not start the step's work again.
    if (!event->spontaneous()) stepCameOnScreen();
    if (step_ == 1 && folderError_)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // By the time the queued call runs the page has its final layout, but the error
                // may have been cleared, so it is checked again.
                if (folderError_) scrolls_.at(1)->ensureWidgetVisible(errorLine_);
            },
            Qt::QueuedConnection);
}

bool OnboardingView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A window's update request paints the window and every child into its
    // backing store at once.
    if (event->type() == QEvent::UpdateRequest && !painted_ && isWindow() && isVisible()) {
        painted_ = true;
        qCDebug(Log::app(), "Onboarding window painted");
    }
    return handled;
}

// Only the folder step can refuse to advance: useFolder() calls setStep() itself after everything
// has worked. The other steps move on unconditionally.
void OnboardingView::primaryAction() {
    switch (step_) {
    case 0:
        setStep(1);
        break;
    case 1:
        useFolder();
        break;
    case 2:
        setStep(3);
        break;
    case 3:
        setStep(4);
        break;
    default:
        finish(true);
        break;
    }
}

// The error stays until Continue succeeds or another folder is picked, and it survives the window
// being hidden and shown again.
void OnboardingView::showFolderError(QString error) {
    folderError_ = std::move(error);
    refresh();
    // The error sits under the panel: bring it into view.
    auto* scroll = static_cast<StepScrollArea*>(scrolls_.at(1));
    // The automatic fit is queued and would come too late, so the page is sized and its layout
    // activated now. Only then does the error line have the position that scrolling to it needs.
    scroll->fit();
    scroll->widget()->layout()->activate();
    scroll->ensureWidgetVisible(errorLine_);
}

// Applies the folder step in a fixed order: create the folder, note the planned changes, adopt,
// then look for save errors. Any failure shows its message and returns, leaving the user on this
// step with the choices intact and Continue as the retry.
void OnboardingView::useFolder() {
    // Taken once and used throughout, so the folder created, planned for and adopted is the same
    // one even if the system's location changes meanwhile.
    const std::string proposal = proposedFolder();
    // A proposal marked "New" is made in both choices, so the folder the
    // watcher is pointed at exists (with "No" the controller creates nothing).
    std::error_code created;
    // A folder that already exists is not an error here, which is what lets a retry pass this
    // point again. Missing parents are created as well.
    std::filesystem::create_directories(proposal, created);
    if (created) {
        showFolderError(Wording::text("Couldn't create the folder: %@", {QString::fromStdString(created.message())}));
        return;
    }
    // The plan is read before adoption, because adoption is what applies it and the comparison
    // would look different afterwards.
    const std::vector<SystemSettingChange> planned =
        services_.capture.systemSettings().plannedChanges(proposal, instantEditor_);
    // True only with "Yes" and at least one row that differs from the present setting. If both of
    // two planned rows already match, it is false and an error left from an earlier settings write
    // is not reported below.
    const bool changesSettings =
        configure_ && std::any_of(planned.begin(), planned.end(), [](const auto& c) { return c.isChange; });
    // A retry after a failed save: the record may hold this folder already, so
    // the adoption alone would write nothing and the old error would stand.
    if (services_.preferences.lastSaveError()) services_.preferences.persist();
    const auto adopted = services_.capture.adoptFolder(proposal, configure_, instantEditor_);
    if (!adopted) {
        showFolderError(
            Wording::text("Couldn't create the folder: %@", {QString::fromStdString(adopted.error().message())}));
        return;
    }
    // The adoption succeeds even when its writes failed: a setting that was
    // not saved is not a success.
    std::optional<std::string> saveError = services_.preferences.lastSaveError();
    // A failed save of the preferences comes first; the settings error is looked at only when that
    // save worked and something had to be written.
    if (!saveError && changesSettings) saveError = services_.capture.lastSettingsWriteError();
    if (saveError) {
        showFolderError(Wording::text("Couldn't save your settings: %@", {QString::fromStdString(*saveError)}));
        return;
    }
    // Cleared before the step changes, so the refresh inside setStep() also hides the error line
    // for a later return.
    folderError_.reset();
    setStep(2);
}

// self is a by-value QPointer, so it lives in the coroutine and turns null if the window is
// destroyed during the dialog. Everything is reached through it and it is tested again after the
// wait.
QCoro::Task<void> OnboardingView::chooseFolder(QPointer<OnboardingView> self) {
    if (!self) co_return;
    // The dialog opens at the parent, since the proposed folder itself may not exist yet: for
    // /a/b/Shots it starts in /a/b.
    const std::string start = paths::deletingLastComponent(self->proposedFolder());
    QCoro::Task<std::optional<std::string>> chosen = self->services_.dialogs.chooseFolder(
        Wording::text("Choose the folder where macOS saves your screenshots."), start, self.data());
    const std::optional<std::string> folder = co_await std::move(chosen);
    // Cancelling gives an empty result and leaves the earlier proposal and any error message as
    // they were.
    if (!self || !folder) co_return;
    // The pick is only remembered here; the folder is created and adopted when Continue is
    // pressed.
    self->pendingFolder_ = *folder;
    self->folderError_.reset();
    self->refresh();
}

// Both ways out mark onboarding as complete. Done also turns watching on, provided a source folder
// is stored; Skip Setup leaves the watching setting as it is, on or off.
void OnboardingView::finish(bool enableWatching) {
    services_.preferences.update([enableWatching](AppPreferences& p) {
        p.hasCompletedOnboarding = true;
        if (enableWatching && p.sourceFolder) p.watchingEnabled = true;
    });
    // The callback may be empty. It comes last and no member is used after it, so it is free to
    // close the window.
    if (finish_) finish_();
}

} // namespace tavrelo::app
