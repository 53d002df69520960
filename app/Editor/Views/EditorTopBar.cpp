/*
 * Lays out the bar's controls and turns clicks on them into calls on the model. The constructor
 * builds and wires everything, then connects the model's signals to refresh(), which works out
 * afresh from the model what is enabled, so it does not matter which signal came first. The
 * appearance menu runs apart from that: chooseAppearance() updates the bar's own copy, the
 * button's symbol and the Appearance object. Discarding annotations is only announced, through
 * discardRequested().
 */
#include "Editor/Views/EditorTopBar.h"

#include "Editor/EditorModel.h"
#include "Editor/EditorShortcuts.h"
#include "Editor/Views/DragOutButton.h"
#include "Editor/Views/TabStrip.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/ToolbarSeparator.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tavrelo::app {
namespace {

using EditorShortcuts::Command;

/// The camera mark and the product name: painted, so assistive technology
/// sees nothing of it.
class AppMark : public QWidget {
public:
    explicit AppMark(QWidget* parent) : QWidget(parent) {
        setFixedSize(sizeHint());
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override {
        // Measured with the font that paintEvent() draws with; a different one would cut the name
        // off or leave a gap.
        const QFontMetrics metrics(nameFont());
        // Glyph, gap, name and right margin: a name 60 wide gives 89.
        return {15 + 6 + metrics.horizontalAdvance(name()) + 8, 28};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect glyph(0, (height() - 15) / 2, 15, 15);
        painter.drawPixmap(glyph, Symbols::pixmap(QStringLiteral("camera.viewfinder"), glyph.size(), Theme::accent(),
                                                  devicePixelRatioF()));
        painter.setFont(nameFont());
        painter.setPen(Theme::primaryText());
        // The text starts at 21, after the glyph's 15 and the gap of 6, and stops 8 short of the
        // right edge. In a widget 89 wide that leaves 60, just what sizeHint() measured for the
        // name.
        painter.drawText(QRect(21, 0, width() - 21 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, name());
    }

private:
    // The product name is not translated.
    static QString name() { return QStringLiteral("Tavrelo"); }
    static QFont nameFont() { return Theme::font(13, QFont::DemiBold); }
};

// The button shows a symbol and no text, so the accessible name is what a screen reader has to go
// by. The parent owns the button.
IconButton* iconButton(const char* symbol, const QString& help, const QString& name, QWidget* parent) {
    auto* button = new IconButton(QString::fromLatin1(symbol), 30, parent);
    button->setToolTip(help);
    button->setAccessibleName(name);
    return button;
}

// The command has to be the one whose keys the text quotes, since its keys are passed along with
// that text.
QString help(const char* quotedText, Command command) {
    return Wording::text(quotedText, {}, EditorShortcuts::keys(command));
}

} // namespace

MenuIconButton::MenuIconButton(const QString& symbol, QWidget* parent) : QToolButton(parent), symbol_(symbol) {
    // The menu opens on the press itself; there is no separate click action.
    setPopupMode(QToolButton::InstantPopup);
    // Tab reaches the button, but a click on it does not take the focus away from where it was.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint when the pointer enters or leaves, which paintEvent() relies on for its
    // hover background.
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

void MenuIconButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

// The base class paints nothing here, which is what keeps the style's frame and menu arrow away.
void MenuIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (underMouse() || isDown())) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, Theme::color(ThemeColor::hover));
    }
    QColor ink = Theme::primaryText();
    // Scales the alpha the theme colour already has: opaque ink ends at 0.72 when enabled and 0.28
    // when disabled.
    ink.setAlphaF(ink.alphaF() * (isEnabled() ? 0.72f : 0.28f));
    const QRect box((width() - 14) / 2, (height() - 14) / 2, 14, 14);
    painter.drawPixmap(box, Symbols::pixmap(symbol_, box.size(), ink, devicePixelRatioF()));
}

EditorTopBar::EditorTopBar(EditorModel& model, Appearance& appearance, AppAppearance initialAppearance,
                           std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent),
      model_(model),
      appearance_(appearance),
      appearanceChoice_(initialAppearance),
      openSettings_(std::move(openSettings)) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // The pills keep their small shadows inside their own edges.
    row->setContentsMargins(12, 0, 12 - PillButton::shadowMargins().right(), 0);
    row->setSpacing(4);

    row->addWidget(new AppMark(this));
    tabStrip_ = new TabStrip(model_, this);
    // The stretch gives the strip all the spare width, which pushes the controls after it to the
    // right edge.
    row->addWidget(tabStrip_, 1);

    open_ = iconButton("plus", tr("Open Image…"), tr("Open Image…"), this);
    // window() is asked at the click, so the dialog belongs to the window the bar is in by then.
    connect(open_, &IconButton::clicked, this, [this] { model_.chooseImagesToOpen(window()); });
    row->addWidget(open_);

    undo_ = iconButton("arrow.uturn.backward", help("Undo (⌘Z)", Command::undo), tr("Undo"), this);
    connect(undo_, &IconButton::clicked, this, [this] { model_.undo(); });
    redo_ = iconButton("arrow.uturn.forward", help("Redo (⇧⌘Z)", Command::redo), tr("Redo"), this);
    connect(redo_, &IconButton::clicked, this, [this] { model_.redo(); });
    fit_ = iconButton("viewfinder", tr("Zoom to fit"), tr("Zoom to fit"), this);
    connect(fit_, &IconButton::clicked, this, [this] { model_.requestZoom(EditorModel::ZoomKind::fit); });
    const QString reveal = Wording::text("Show in Finder");
    reveal_ = iconButton("folder", reveal, reveal, this);
    connect(reveal_, &IconButton::clicked, this, [this] { model_.revealCurrentInFileManager(); });
    row->addWidget(undo_);
    row->addWidget(redo_);
    row->addWidget(new ToolbarSeparator(this));
    row->addWidget(fit_);
    row->addWidget(reveal_);

    appearanceButton_ = new MenuIconButton(appearanceSymbol(appearanceChoice_), this);
    appearanceButton_->setToolTip(tr("Appearance"));
    appearanceButton_->setAccessibleName(tr("Appearance"));
    auto* appearanceMenu = new QMenu(appearanceButton_);
    appearanceMenu->addSection(tr("Appearance"));
    appearanceGroup_ = new QActionGroup(appearanceMenu);
    appearanceGroup_->setExclusive(true);
    const std::pair<AppAppearance, QString> entries[] = {
        {AppAppearance::system, tr("System")}, {AppAppearance::light, tr("Light")}, {AppAppearance::dark, tr("Dark")}};
    for (const auto& [choice, title] : entries) {
        QAction* action = appearanceMenu->addAction(title);
        action->setIcon(Symbols::icon(appearanceSymbol(choice), Theme::primaryText()));
        action->setCheckable(true);
        // setChecked() does not send triggered(), so marking the stored choice never applies it
        // again.
        action->setChecked(choice == appearanceChoice_);
        // appearanceAction() finds the entry by this number.
        action->setData(static_cast<int>(choice));
        appearanceGroup_->addAction(action);
        // The choice is copied into the lambda, which outlives the loop and its array.
        connect(action, &QAction::triggered, this, [this, choice = choice] { chooseAppearance(choice); });
    }
    appearanceButton_->setMenu(appearanceMenu);
    row->addWidget(appearanceButton_);

    more_ = new MenuIconButton(QStringLiteral("ellipsis.circle"), this);
    more_->setToolTip(tr("More"));
    more_->setAccessibleName(tr("More"));
    auto* moreMenu = new QMenu(more_);
    removeCrop_ = moreMenu->addAction(tr("Remove Crop"));
    connect(removeCrop_, &QAction::triggered, this, [this] { model_.removeCrop(); });
    discard_ = moreMenu->addAction(tr("Discard Annotations…"));
    // Signal to signal: the bar changes nothing itself, and the annotations stay until a receiver
    // acts.
    connect(discard_, &QAction::triggered, this, &EditorTopBar::discardRequested);
    more_->setMenu(moreMenu);
    row->addWidget(more_);

    settings_ = iconButton("gearshape", tr("Settings…"), tr("Settings…"), this);
    connect(settings_, &IconButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a bar made without a callback ignores the
        // click.
        if (openSettings_) openSettings_();
    });
    row->addWidget(settings_);
    row->addWidget(new ToolbarSeparator(this));

    actions_ = new QHBoxLayout;
    actions_->setContentsMargins(0, 0, 0, 0);
    // A pill's shadow lies inside its own edges, so the left one is taken off the gap: with a
    // shadow margin of 2 the spacing is 6.
    actions_->setSpacing(8 - PillButton::shadowMargins().left());
    capture_ = new PillButton(tr("Capture"), QStringLiteral("camera"), false, this);
    capture_->setToolTip(Wording::text("Take a screenshot with macOS; it opens here automatically."));
    connect(capture_, &PillButton::clicked, this, [this] { model_.startCapture(); });
    redact_ = iconButton("eye.slash",
                         help("Redact Sensitive Data (⇧⌘R): hide emails, phone numbers, cards, IBANs and keys",
                              Command::redact),
                         tr("Redact Sensitive Data"), this);
    redactSpinner_ = new Spinner(redact_);
    // Centred by hand, as no layout manages the spinner: in a button 30 wide it starts at 7. The
    // place is worked out once, so redact_ must have its final size by now.
    redactSpinner_->setGeometry((redact_->width() - 16) / 2, (redact_->height() - 16) / 2, 16, 16);
    // Pointer events over the spinner go to the button underneath.
    redactSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    redactSpinner_->hide();
    connect(redact_, &IconButton::clicked, this, [this] { model_.redactSensitiveData(); });
    copy_ = new PillButton(tr("Copy"), QStringLiteral("doc.on.doc"), false, this);
    copy_->setToolTip(help("Copy the edited image (⌘C)", Command::copy));
    connect(copy_, &PillButton::clicked, this, [this] { (void)model_.copyResult(); });
    save_ = new PillButton(tr("Save"), QStringLiteral("square.and.arrow.down"), true, this);
    save_->setToolTip(help("Save Edited Image… (⌘S)", Command::save));
    connect(save_, &PillButton::clicked, this, [this] { model_.saveResult(QApplication::activeWindow()); });
    for (PillButton* pill : {capture_, copy_, save_}) pill->setFocusPolicy(Qt::TabFocus);
    dragOut_ = new DragOutButton(model_, this);
    actions_->addWidget(capture_);
    actions_->addWidget(redact_);
    actions_->addWidget(dragOut_);
    actions_->addWidget(copy_);
    actions_->addWidget(save_);
    row->addLayout(actions_);

    // The pointers in a braced list must all have one type, so a signal with other parameters
    // can't simply join this list. Something new that refresh() reads needs its signal in one of
    // the two loops, or the controls go stale.
    for (auto signal : {&EditorModel::tabsChanged, &EditorModel::selectedIDChanged,
                        &EditorModel::isFindingSensitiveDataChanged, &EditorModel::draftFlagsChanged})
        connect(&model_, signal, this, &EditorTopBar::refresh);
    for (auto signal : {&EditorModel::sessionChanged, &EditorModel::loadStateChanged})
        connect(&model_, signal, this, &EditorTopBar::refresh);
    // The signals report later changes only; this sets the state the bar starts with.
    refresh();
}

QString EditorTopBar::appearanceSymbol(AppAppearance choice) {
    switch (choice) {
    case AppAppearance::light:
        return QStringLiteral("sun.max");
    case AppAppearance::dark:
        return QStringLiteral("moon");
    // Leaves the switch for the shared return below, which also serves a value outside the enum.
    case AppAppearance::system:
        break;
    }
    return QStringLiteral("circle.lefthalf.filled");
}

QAction* EditorTopBar::appearanceAction(AppAppearance choice) const {
    for (QAction* action : appearanceGroup_->actions())
        if (action->data().toInt() == static_cast<int>(choice)) return action;
    // Reached only for a choice that has no entry in the menu.
    return nullptr;
}

void EditorTopBar::chooseAppearance(AppAppearance choice) {
    // Picking the entry that is already checked still sends triggered(), so the repeat is stopped
    // here.
    if (choice == appearanceChoice_) return;
    // Stored before apply(), so anything that call sets off reads the new choice from
    // appearanceChoice().
    appearanceChoice_ = choice;
    appearanceButton_->setSymbol(appearanceSymbol(choice));
    appearance_.apply(choice);
}

// The chips are read at each call, so a list fetched earlier is out of date once tabs open or
// close. The rest is written out by hand and has to follow the layout: a control added or moved
// there needs the same here.
QList<QWidget*> EditorTopBar::focusOrder() const {
    QList<QWidget*> order;
    for (TabChip* chip : tabStrip_->chips()) order.push_back(chip);
    order << open_ << undo_ << redo_ << fit_ << reveal_ << appearanceButton_ << more_ << settings_ << capture_
          << redact_ << dragOut_ << copy_ << save_;
    return order;
}

void EditorTopBar::refresh() {
    const AnnotationSession* session = model_.currentSession();
    const bool finding = model_.isFindingSensitiveData();
    // The session is null when there is none, so each use tests it first.
    undo_->setEnabled(session && session->canUndo());
    redo_->setEnabled(session && session->canRedo());
    // Asks for a tab, not a session: a selected tab without a session can still be shown in the
    // file manager.
    reveal_->setEnabled(model_.selectedTab() != nullptr);
    removeCrop_->setEnabled(session && session->document().crop.has_value());
    discard_->setEnabled(session && !session->document().isEmpty());
    // Off while a search runs, so a second one can't be started from here.
    redact_->setEnabled(session && !finding);
    // The symbol makes way for the spinner, which sits in the same spot, and comes back when the
    // search ends.
    redact_->setSymbol(finding ? QString() : QStringLiteral("eye.slash"));
    redactSpinner_->setVisible(finding);
    copy_->setEnabled(session != nullptr);
    save_->setEnabled(session != nullptr);
}

void EditorTopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::bar));
}

} // namespace tavrelo::app
