/*
 * Draws the selectable cards for the capture actions and carries a click through to its answer. A
 * click reaches select, which sets the marks back to the stored preference, calls the setter and
 * hands the resulting task to showAnswer. When the answer arrives, showAnswer updates the refusal
 * flag and calls refresh, which reads the model again. refresh also runs on each preferences
 * change, so the marks follow the stored value and not the button's own toggling. The clipboard
 * switch is bound to its preference and takes no part in this path.
 */
#include "Settings/Capture/CaptureActionPicker.h"

#include "Platform/SystemSettingsPanes.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/NoteLine.h"
#include "Settings/Capture/OptionLabel.h"
#include "Settings/PreferenceBinding.h"
#include "Settings/TrailingSwitchRow.h"
#include "Settings/Capture/ActionIllustration.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace tavrelo::app {
namespace {

// heightForWidth and paintEvent both add up the card from these values, so a change to the
// arrangement in one of them has to be made in the other too.
constexpr int padding = 10;
constexpr int spacing = 8;
constexpr int markSize = 16;
constexpr qreal cornerRadius = 12;

struct ActionTexts {
    const char* title;
    const char* description;
};

ActionTexts textsOf(CaptureAction action) {
    switch (action) {
    case CaptureAction::openEditor:
        return {"Open the editor", "The editor opens with the screenshot, ready to mark up."};
    case CaptureAction::floatingPreview:
        return {"Floating preview", "A thumbnail in the corner: click to edit, drag it into any app."};
    case CaptureAction::notification: return {"Notification", "A macOS notification; click it to edit."};
    case CaptureAction::none: return {"Just save it", "Nothing opens. Find it later in Tavrelo."};
    }
    // Reached only by a value outside the listed cases. With no default label, compilers that
    // check enum switches can still report a case that was forgotten.
    return {"", ""};
}

int titleRowHeight() {
    // The row must hold the mark as well as the text, so a headline font lower than 16 does not
    // shrink it.
    return std::max(QFontMetrics(Theme::font(TextStyle::headline)).height(), markSize);
}

// The clipboard switch's panel: the panel look without a shadow, so its edges
// line up with the cards above it (a shadow would need margins inside it).
class ClipboardPanel final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.setBrush(Theme::color(ThemeColor::panel));
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    }
};

} // namespace

// ---- ActionCard ----

ActionCard::ActionCard(CaptureAction action, bool compact, QWidget* parent)
    : HoverButton(parent), action_(action), compact_(compact) {
    setCheckable(true);
    // Qt refuses to uncheck the checked button of an exclusive set, so with auto-exclusion refresh
    // could not clear a mark that a click had just set.
    setAutoExclusive(false);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setText(title());
    setAccessibleName(title());
    // Compact cards do not draw the description, so they do not announce it either.
    if (!compact_) setAccessibleDescription(description());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString ActionCard::title() const { return Wording::text(textsOf(action_).title); }

QString ActionCard::description() const { return Wording::text(textsOf(action_).description); }

QColor ActionCard::fillColor() const {
    return Theme::color(isHovered() && !isChecked() ? ThemeColor::raised : ThemeColor::panel);
}

int ActionCard::descriptionHeight(int width) const {
    if (compact_) return 0;
    const QFontMetrics metrics(Theme::font(TextStyle::caption));
    // The width is kept at 1 or more because a card narrower than its padding gives a negative
    // inner width. The height of 10000 is just ample room for wrapping; the font and the wrap flag
    // must match those in paintEvent, or the text would not fit its measured box.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(1, width), 10000), Qt::TextWordWrap, description());
    return bounds.height();
}

// Adds the parts from top to bottom as paintEvent places them. A compact card comes to 10 + 54 + 8
// + 10 = 82 plus the title row; a full one to 106 plus the title row and the wrapped description,
// which grows as the card narrows.
int ActionCard::heightForWidth(int width) const {
    const int inner = width - 2 * padding;
    int height = padding + int(illustrationHeight(compact_)) + spacing + titleRowHeight();
    if (!compact_) height += spacing + descriptionHeight(inner);
    return height + padding;
}

QSize ActionCard::sizeHint() const {
    const int width = compact_ ? 200 : 250;
    return {width, heightForWidth(width)};
}

QSize ActionCard::minimumSizeHint() const { return {120, heightForWidth(120)}; }

void ActionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, cornerRadius, cornerRadius);
    painter.fillPath(path, fillColor());

    const qreal inner = width() - 2 * padding;
    const QRectF illustration(padding, padding, inner, illustrationHeight(compact_));
    paintActionIllustration(painter, action_, illustration);

    const int rowTop = int(illustration.bottom()) + spacing;
    const int rowHeight = titleRowHeight();
    painter.setFont(Theme::font(TextStyle::headline));
    painter.setPen(Theme::primaryText());
    // Leaves room for the mark and a gap of 6: a card 250 wide has 230 inside its padding and 208
    // for the title, which is elided beyond that.
    const QRect titleRect(padding, rowTop, int(inner) - markSize - 6, rowHeight);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(title(), Qt::ElideRight, titleRect.width()));
    const QRectF mark(padding + inner - markSize, rowTop + (rowHeight - markSize) / 2.0, markSize, markSize);
    QColor markColor = isChecked() ? Theme::accent() : Theme::secondaryText();
    // Multiplying keeps any transparency the theme colour already has, instead of replacing it
    // with a fixed value.
    if (!isChecked()) markColor.setAlphaF(markColor.alphaF() * 0.5f);
    painter.drawPixmap(mark.topLeft(),
                       Symbols::pixmap(isChecked() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                       QSize(markSize, markSize), markColor, devicePixelRatioF()));

    if (!compact_) {
        painter.setFont(Theme::font(TextStyle::caption));
        painter.setPen(Theme::secondaryText());
        const QRect descriptionRect(padding, rowTop + rowHeight + spacing, int(inner), descriptionHeight(int(inner)));
        painter.drawText(descriptionRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description());
    }

    // The border lies inside the shape: 2 in the accent colour when selected.
    painter.setBrush(Qt::NoBrush);
    if (isChecked()) {
        painter.setPen(QPen(Theme::accent(), 2));
        // The 2 wide pen needs an inset of 1, and the radius shrinks by the same amount so that
        // the outer edge still has the card's corner radius.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    } else {
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.drawRoundedRect(shape, cornerRadius, cornerRadius);
    }
    if (hasFocus() && keyboardFocus_) {
        QColor ring = Theme::accent();
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2, Qt::DotLine));
        // With an inset of 3 the ring covers the band from 2 to 4 units from the edge, so it lies
        // just inside the selected border and does not cover it.
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), cornerRadius - 3, cornerRadius - 3);
    }
}

void ActionCard::focusInEvent(QFocusEvent* event) {
    // The ring shows where Tab went; a click or a window's first focus shows none.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    HoverButton::focusInEvent(event);
}

// ---- CaptureActionPicker ----

CaptureActionPicker::CaptureActionPicker(PreferencesModel& model, Setter setCaptureAction, SystemSettingsPanes& panes,
                                         bool compact, QWidget* parent)
    : QWidget(parent), model_(model), setCaptureAction_(std::move(setCaptureAction)), panes_(panes),
      compact_(compact), layout_(new QVBoxLayout(this)), banner_(new QWidget(this)),
      notificationSettings_(new PillButton(Wording::text("Open Notification Settings"), {}, false, banner_)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // cards_ has four slots and is indexed with the same i, so allCases must not yield more than
    // four actions unless the array grows with it.
    const auto actions = allCases<CaptureAction>();
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto* card = new ActionCard(actions[i], compact_, this);
        cards_[i] = card;
        // Fills the grid row by row: index 2 goes to row 1, column 0.
        grid->addWidget(card, int(i / 2), int(i % 2));
        connect(card, &ActionCard::clicked, this, [this, action = actions[i]] { select(action); });
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout_->addLayout(grid);

    auto* bannerLayout = new QHBoxLayout(banner_);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->setSpacing(8);
    auto* bannerText = new NoteLine(QStringLiteral("bell.slash"), TextStyle::callout, NoteLine::orange, banner_);
    bannerText->setText(Wording::text("Notifications are turned off for Tavrelo."));
    bannerLayout->addWidget(bannerText, 1, Qt::AlignVCenter);
    bannerLayout->addWidget(notificationSettings_, 0, Qt::AlignVCenter);
    notificationSettings_->setFocusPolicy(Qt::TabFocus);
    connect(notificationSettings_, &PillButton::clicked, this,
            [this] { panes_.open(SystemSettingsPanes::Pane::notifications); });
    layout_->addWidget(banner_);

    // The clipboard switch, independent of the chosen action.
    auto* clipboardPanel = new ClipboardPanel(this);
    auto* panelLayout = new QVBoxLayout(clipboardPanel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    const QString clipboardTitle = Wording::text("Also copy it to the clipboard");
    auto* clipboardLabel = new OptionLabel(
        clipboardTitle, Wording::text("Copies the unedited screenshot right away, whatever you chose above."));
    clipboard_ = new TrailingSwitchRow(clipboardLabel, clipboardTitle, clipboardPanel);
    panelLayout->addWidget(clipboard_);
    PreferenceBinding::bindSwitch(*clipboard_, model_, &AppPreferences::copyOriginalToClipboard);
    layout_->addWidget(clipboardPanel);

    connect(&model_, &PreferencesModel::preferencesChanged, this, &CaptureActionPicker::refresh);
    // The signal reports later changes only, so the first state has to be read here.
    refresh();
}

ActionCard* CaptureActionPicker::card(CaptureAction action) const {
    for (ActionCard* card : cards_)
        if (card->action() == action) return card;
    return nullptr;
}

void CaptureActionPicker::refresh() {
    const CaptureAction stored = model_.preferences().captureAction;
    for (ActionCard* card : cards_) {
        // Keeps this synchronisation from sending out toggled signals as if the user had acted;
        // the card still repaints.
        const QSignalBlocker blocker(card);
        card->setChecked(card->action() == stored);
    }
    banner_->setVisible(notificationsDenied_);
    // Without a known notification settings program there is nothing to open.
    notificationSettings_->setVisible(panes_.isAvailable(SystemSettingsPanes::Pane::notifications));
}

void CaptureActionPicker::select(CaptureAction action) {
    // The click itself only asks; the mark follows the stored preference.
    refresh();
    // Numbered before the setter is called, so even an answer that is ready at once carries the
    // current number. After two clicks clicks_ is 2, and the first answer, holding 1, is dropped.
    const std::uint64_t click = ++clicks_;
    (void)showAnswer(QPointer(this), setCaptureAction_(action), click);
}

// Static, with its state passed as parameters that live in the coroutine frame, because the picker
// can be destroyed while the answer is pending. The QPointer then turns null, where a plain this
// would dangle.
QCoro::Task<void> CaptureActionPicker::showAnswer(QPointer<CaptureActionPicker> self, QCoro::Task<bool> answer,
                                                  std::uint64_t click) {
    const bool stored = co_await std::move(answer);
    // The null test must come first, since clicks_ belongs to the picker that may be gone.
    if (!self || click != self->clicks_) co_return;
    // An answer of false shows the banner, and a later choice that is stored hides it again.
    self->notificationsDenied_ = !stored;
    self->refresh();
}

} // namespace tavrelo::app
