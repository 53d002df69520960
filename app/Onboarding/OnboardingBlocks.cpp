/*
 * Builds the first-run window's pieces, some from child widgets in layouts and some painted by
 * hand. The setters store the host's value and then repaint or refill the children from it. A
 * click does not change the stored choice: it only sends a signal, and the look moves when the
 * host calls the setter. Size hints and paint code repeat the same fonts and offsets, so they have
 * to be changed together. StepRow and ChoiceCard also register a factory that gives screen readers
 * a description of their own.
 */
#include "Onboarding/OnboardingBlocks.h"

#include "UI/Formatters.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/ShadowCache.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a text holding tags could
// be shown as markup. The label belongs to the parent, which deletes it.
QLabel* wrappingLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // Its size policy stays as word wrap set it: it carries the height for
    // width, without which layouts give the text its unwrapped height.
    return label;
}

/// A symbol on a rounded tinted square (the feature rows' and the choice
/// cards' icons).
void paintSymbolTile(QPainter& painter, const QRectF& tile, qreal radius, const QColor& fill, const QString& symbol,
                     int symbolSize, const QColor& ink, qreal dpr) {
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    painter.fillPath(shape, fill);
    const QPixmap glyph = Symbols::pixmap(symbol, QSize(symbolSize, symbolSize), ink, dpr);
    // The pixmap's size is in device pixels, while the painter works in logical ones. A glyph of
    // 32 pixels at ratio 2 is 16 wide, so on a tile of 38 it starts at 19 - 8 = 11; undivided, it
    // would sit too far up and left.
    const QSizeF glyphSize = QSizeF(glyph.size()) / glyph.devicePixelRatio();
    painter.drawPixmap(QPointF(tile.center().x() - glyphSize.width() / 2, tile.center().y() - glyphSize.height() / 2),
                       glyph);
}

class SymbolTile final : public QWidget {
public:
    SymbolTile(const QString& symbol, int side, qreal radius, int symbolSize, QWidget* parent)
        : QWidget(parent), symbol_(symbol), radius_(radius), symbolSize_(symbolSize) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintSymbolTile(painter, QRectF(rect()), radius_, withAlpha(Theme::accent(), 0.13), symbol_, symbolSize_,
                        Theme::accent(), devicePixelRatioF());
    }

private:
    QString symbol_;
    qreal radius_;
    int symbolSize_;
};

/// A step row is one element of the list, selected when current.
class StepRowAccessible final : public QAccessibleWidget {
public:
    explicit StepRowAccessible(StepRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<StepRow*>(widget())->title();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = static_cast<StepRow*>(widget())->state() == StepRow::State::current;
        return s;
    }
};

/// A choice card is one checkable button, checked when selected.
class ChoiceCardAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceCardAccessible(ChoiceCard* card) : QAccessibleWidget(card, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        auto* card = static_cast<ChoiceCard*>(widget());
        if (t == QAccessible::Name) return card->text();
        if (t == QAccessible::Description) return card->detail();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // Checked comes from the card's own flag, not from QAbstractButton::isChecked(), which
        // setSelected() leaves alone.
        s.checked = static_cast<ChoiceCard*>(widget())->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Goes through click(), so a screen reader's press emits clicked() like a mouse click and
        // leaves the selection to the host. Other action names are ignored here.
        if (name == pressAction()) static_cast<ChoiceCard*>(widget())->click();
    }
};

// Qt calls this with the object's class name and then those of its base classes until a factory
// answers. Null means no answer from here, and Qt goes on looking. The name check is what makes
// the static casts valid, here and in the two accessible classes.
QAccessibleInterface* blocksAccessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String(StepRow::staticMetaObject.className()))
        return new StepRowAccessible(static_cast<StepRow*>(object));
    if (className == QLatin1String(ChoiceCard::staticMetaObject.className()))
        return new ChoiceCardAccessible(static_cast<ChoiceCard*>(object));
    return nullptr;
}

void installAccessibleFactory() {
    // A function's static is initialised once, so the first StepRow or ChoiceCard built registers
    // the factory and later constructors pass through. The comma expression only gives the static
    // a value.
    static const bool installed = (QAccessible::installFactory(blocksAccessibleFactory), true);
    (void)installed;
}

/// One of the switcher's three buttons: a symbol on a white capsule when
/// selected.
class SwitcherButton final : public HoverButton {
public:
    SwitcherButton(const QString& symbol, const QString& name, QWidget* parent)
        : HoverButton(parent), symbol_(symbol) {
        setToolTip(name);
        setAccessibleName(name);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(26);
    }
    QSize sizeHint() const override { return {40, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        if (isChecked()) {
            QPainterPath capsule;
            capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.fillPath(capsule, withAlpha(Qt::white, 0.95));
        }
        const QColor ink = isChecked() ? onboarding::sidebarAccent() : withAlpha(Qt::white, 0.85);
        const QPixmap glyph = Symbols::pixmap(symbol_, QSize(14, 14), ink, devicePixelRatioF());
        const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        painter.drawPixmap(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), glyph);
    }

private:
    QString symbol_;
};

/// "New", in the accent on a faint accent capsule.
class Badge final : public QWidget {
public:
    Badge(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setFont(Theme::font(Theme::pixelSize(TextStyle::caption2), QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(text);
    }
    QSize sizeHint() const override {
        // Leaves 6 on each side of the text and 1 above and below: a text 24 wide gives a badge 36
        // wide.
        return {fontMetrics().horizontalAdvance(text_) + 12, fontMetrics().height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath capsule;
        capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.fillPath(capsule, withAlpha(Theme::accent(), 0.18));
        painter.setPen(Theme::accent());
        painter.drawText(box, Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

constexpr int choiceIcon = 32;
constexpr int choicePadding = 10;
constexpr int choiceSpacing = 10;

} // namespace

QColor onboarding::sidebarAccent() { return QColor(0xDA, 0x3D, 0x1E); }

// ---- SidebarBackground

SidebarBackground::SidebarBackground(QWidget* parent) : QWidget(parent) {
    // Qt does not clear the widget before painting, so paintEvent() has to cover every pixel. The
    // opaque base gradient does that and must stay first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SidebarBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient base(box.topLeft(), box.bottomRight());
    base.setColorAt(0, QColor(0x40, 0x2D, 0x25));
    base.setColorAt(1, QColor(0x23, 0x19, 0x16));
    painter.fillRect(box, base);
    QRadialGradient top(box.topLeft(), 260);
    top.setColorAt(0, withAlpha(QColor(0xFA, 0xDA, 0xBC), 0.16));
    // Beyond its radius a gradient keeps its last colour, here transparent, so filling the whole
    // box tints only the part within 260 of the corner.
    top.setColorAt(1, Qt::transparent);
    painter.fillRect(box, top);
    QRadialGradient bottom(box.bottomRight(), 240);
    bottom.setColorAt(0, withAlpha(QColor(0xF5, 0x4F, 0x2F), 0.38));
    bottom.setColorAt(1, Qt::transparent);
    painter.fillRect(box, bottom);
}

// ---- StepRow

StepRow::StepRow(int index, const QString& title, int current, QWidget* parent)
    : QWidget(parent), index_(index), title_(title), current_(current) {
    installAccessibleFactory();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepRow::setCurrent(int current) {
    if (current == current_) return;
    // Taken before current_ changes, since state() is computed from it. When current goes from 0
    // to 1, row 1 turns from pending to current and is announced, while row 3 stays pending and is
    // not.
    const State before = state();
    current_ = current;
    update();
    if (before != state()) {
        QAccessible::State changed;
        // In this event the flags name what changed, not the new value; a reader gets that from
        // StepRowAccessible::state().
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// With current at 2, rows 0 and 1 are done, row 2 is current and row 3 is pending. A current
// beyond the last row's index leaves every row done.
StepRow::State StepRow::state() const {
    if (index_ < current_) return State::done;
    if (index_ == current_) return State::current;
    return State::pending;
}

QRect StepRow::markerRect() const { return QRect(10, (height() - 22) / 2, 22, 22); }

QSize StepRow::sizeHint() const {
    // Measured in demi-bold, the weight of the current step, so that becoming current needs no
    // more room. The sum follows paintEvent(): 10 to the marker, 22 for it, 12 to the text and 10
    // at the right. The height is at least 22 + 16 = 38.
    const QFontMetrics metrics(Theme::font(13.5, QFont::DemiBold));
    return {10 + 22 + 12 + metrics.horizontalAdvance(title_) + 10, qMax(22, metrics.height()) + 16};
}

void StepRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const State s = state();
    if (s == State::current) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(highlight, withAlpha(Qt::white, 0.16));
    }
    // As a QRectF its right edge is 10 + 22 = 32, where QRect::right() would give 31. The title's
    // offsets below rely on this.
    const QRectF marker(markerRect());
    if (s == State::pending) {
        painter.setPen(QPen(withAlpha(Qt::white, 0.45), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(marker.adjusted(0.75, 0.75, -0.75, -0.75));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(marker);
    }
    if (s == State::done) {
        const QPixmap check = Symbols::pixmap(QStringLiteral("checkmark"), QSize(10, 10), onboarding::sidebarAccent(),
                                              devicePixelRatioF());
        const QSizeF size = QSizeF(check.size()) / check.devicePixelRatio();
        painter.drawPixmap(
            QPointF(marker.center().x() - size.width() / 2, marker.center().y() - size.height() / 2), check);
    } else {
        // Plain digits, never a localised number.
        painter.setFont(Theme::font(11, QFont::Bold));
        painter.setPen(s == State::current ? onboarding::sidebarAccent() : withAlpha(Qt::white, 0.7));
        painter.drawText(marker, Qt::AlignCenter, QString::number(index_ + 1));
    }
    const qreal opacity = s == State::current ? 1.0 : s == State::done ? 0.85 : 0.6;
    painter.setFont(Theme::font(13.5, s == State::current ? QFont::DemiBold : QFont::Normal));
    painter.setPen(withAlpha(Qt::white, opacity));
    // The text starts at 32 + 12 = 44 and ends 10 before the edge, which leaves the row's width
    // less 54, just what sizeHint() adds to the title. In a narrower row the title is elided.
    const QRectF text(marker.right() + 12, 0, width() - marker.right() - 12 - 10, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(title_, Qt::ElideRight, int(text.width())));
}

// ---- AppearanceSwitcher

AppearanceSwitcher::AppearanceSwitcher(AppAppearance selection, QWidget* parent)
    : QWidget(parent), selection_(selection) {
    setAccessibleName(Wording::text("Appearance"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    // The order matters: button() and setSelection() use the numeric value of AppAppearance as the
    // position in buttons_, so each case has to stand at the place its value names.
    const std::array<std::tuple<AppAppearance, const char*, const char*>, 3> cases{{
        {AppAppearance::system, "circle.lefthalf.filled", "System"},
        {AppAppearance::light, "sun.max", "Light"},
        {AppAppearance::dark, "moon", "Dark"},
    }};
    for (const auto& [appearance, symbol, name] : cases) {
        auto* item = new SwitcherButton(QString::fromLatin1(symbol), Wording::text(name), this);
        buttons_.push_back(item);
        // Equal stretch and equal hints split the width evenly: 190 wide, less 6 of margins and 4
        // of spacing, leaves 60 for each button.
        row->addWidget(item, 1);
        // Qt has already flipped the checkable button when clicked() arrives, so the old selection
        // is put back first. With Light selected, a click on Dark shows Light again until the host
        // calls setSelection(); a click on Light itself would otherwise leave nothing highlighted.
        // The value is copied because the table is gone when the handler runs.
        connect(item, &QAbstractButton::clicked, this, [this, value = appearance] {
            // The host decides; the look follows what it passes back.
            setSelection(selection_);
            Q_EMIT selected(value);
        });
    }
    setSelection(selection);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

HoverButton* AppearanceSwitcher::button(AppAppearance appearance) const {
    return buttons_.at(static_cast<std::size_t>(appearance));
}

// setChecked() does not emit clicked(), so the host can call this from its handler for selected()
// without starting a loop. Going through all buttons also clears the old one.
void AppearanceSwitcher::setSelection(AppAppearance selection) {
    selection_ = selection;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(static_cast<std::size_t>(selection) == i);
}

void AppearanceSwitcher::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box(rect());
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, withAlpha(Qt::white, 0.16));
}

// ---- StepTitle

StepTitle::StepTitle(const QString& title, const std::optional<QString>& detail, QWidget* parent)
    : QWidget(parent), title_(wrappingLabel(title, Theme::font(26, QFont::Bold), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(title_);
    // An empty string still counts as a detail and gets a label; only a missing one leaves detail_
    // null and the title alone in the column.
    if (detail) {
        detail_ = wrappingLabel(*detail, Theme::font(TextStyle::title3), this);
        Theme::useSecondaryText(detail_);
        column->addWidget(detail_);
    }
}

// ---- FeatureRow

FeatureRow::FeatureRow(const QString& symbol, const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), detail_(wrappingLabel(detail, Theme::font(TextStyle::body), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // Held at the top, so the tile stays beside the heading when the detail wraps to several
    // lines.
    row->addWidget(new SymbolTile(symbol, 38, 10, 16, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = wrappingLabel(title, Theme::font(TextStyle::headline), this);
    column->addWidget(heading);
    Theme::useSecondaryText(detail_);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    setAccessibleName(title);
}

// ---- ChoiceCard

ChoiceCard::ChoiceCard(const QString& symbol, const QString& title, const QString& detail, bool selected,
                       QWidget* parent)
    : HoverButton(parent), symbol_(symbol), detail_(detail), selected_(selected) {
    installAccessibleFactory();
    setText(title);
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChoiceCard::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// A card 260 wide leaves 260 - 20 - 32 - 10 = 198 for text. The floor of 40 keeps the width
// positive in a very narrow card, which wrapping needs.
int ChoiceCard::textWidth(int width) const { return qMax(40, width - 2 * choicePadding - choiceIcon - choiceSpacing); }

int ChoiceCard::heightForWidth(int width) const {
    const int textW = textWidth(width);
    const QFontMetrics titleMetrics(Theme::font(TextStyle::headline));
    const QFontMetrics detailMetrics(Theme::font(TextStyle::caption));
    const int titleH = titleMetrics.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, text()).height();
    const int detailH = detailMetrics.boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, detail_).height();
    // The taller of icon and text counts. A title of 17 and a detail of 14 make 32, as high as the
    // icon, and a card of 52; a detail of 28 makes 46 and a card of 66.
    return qMax(choiceIcon, titleH + 1 + detailH) + 2 * choicePadding;
}

QSize ChoiceCard::sizeHint() const { return {260, heightForWidth(260)}; }

QSize ChoiceCard::minimumSizeHint() const { return {160, heightForWidth(160)}; }

void ChoiceCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, Theme::color(ThemeColor::panel));
    if (selected_) {
        painter.setPen(QPen(Theme::accent(), 2));
        // The pen straddles its path, so the path is inset by half the pen's width and its radius
        // cut by as much: 1 and 11 for this pen of 2, 0.5 and 11.5 for the thin one. Both outer
        // edges then follow the filled shape's radius of 12.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
    } else {
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    }
    const QRectF icon(choicePadding, (height() - choiceIcon) / 2.0, choiceIcon, choiceIcon);
    paintSymbolTile(painter, icon, 9, selected_ ? Theme::accent() : withAlpha(Theme::accent(), 0.13), symbol_, 15,
                    selected_ ? QColor(Qt::white) : Theme::accent(), devicePixelRatioF());

    // Measured with the same fonts, width and wrapping as in heightForWidth(), so the lines break
    // where the height allowed for them.
    const int textW = textWidth(width());
    const QFont titleFont = Theme::font(TextStyle::headline);
    const QFont detailFont = Theme::font(TextStyle::caption);
    const int titleH =
        QFontMetrics(titleFont).boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, text()).height();
    const int detailH =
        QFontMetrics(detailFont).boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, detail_).height();
    const qreal x = icon.right() + choiceSpacing;
    // Centres title, gap and detail as one block: with 46 of text in a card 68 high it starts at
    // 11.
    qreal y = (height() - (titleH + 1 + detailH)) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(Theme::primaryText());
    painter.drawText(QRectF(x, y, textW, titleH), Qt::TextWordWrap | Qt::AlignLeft, text());
    y += titleH + 1;
    painter.setFont(detailFont);
    painter.setPen(Theme::secondaryText());
    painter.drawText(QRectF(x, y, textW, detailH), Qt::TextWordWrap | Qt::AlignLeft, detail_);
}

// ---- FolderCard

FolderCard::FolderCard(const QString& path, bool isNew, QWidget* parent)
    : FloatingPanelFrame(12, parent),
      iconLabel_(new QLabel(this)),
      name_(new QLabel(this)),
      badge_(new Badge(Wording::text("New"), this)),
      pathLabel_(new ElidedLabel(QString(), this)),
      change_(new PillButton(Wording::text("Change…"), QString(), false, this)) {
    auto* row = new QHBoxLayout(this);
    // The frame's own contents margins hold the shadow; these are the panel's padding.
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    iconLabel_->setFixedSize(44, 44);
    row->addWidget(iconLabel_);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    // A folder's name can look like markup and must still be shown letter by letter.
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(Theme::font(TextStyle::headline));
    nameRow->addWidget(name_);
    nameRow->addWidget(badge_);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    pathLabel_->setFont(Theme::font(TextStyle::caption));
    Theme::useSecondaryText(pathLabel_);
    column->addWidget(pathLabel_);
    row->addLayout(column, 1);
    row->addWidget(change_, 0, Qt::AlignVCenter);
    connect(change_, &QAbstractButton::clicked, this, &FolderCard::changeRequested);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFolder(path, isNew);
}

void FolderCard::setFolder(const QString& path, bool isNew) {
    // Both are stored first because name() and shownPath() read them further down.
    path_ = path;
    isNew_ = isNew;
    QFileIconProvider provider;
    // Never ask about a path that is not there: the generic folder stands for it.
    icon_ = isNew ? provider.icon(QAbstractFileIconProvider::Folder) : provider.icon(QFileInfo(path));
    iconLabel_->setPixmap(icon_.pixmap(QSize(44, 44), devicePixelRatioF()));
    name_->setText(name());
    badge_->setVisible(isNew);
    pathLabel_->setText(shownPath());
}

QString FolderCard::name() const {
    // Trailing slashes would leave nothing after the last one: "/data/Shots/" is cut to
    // "/data/Shots", which gives "Shots". A path without a slash gives -1 + 1 = 0 and is taken
    // whole. This serves a new folder only; the name of an existing one comes from Formatters,
    // with the path untouched.
    QString trimmed = path_;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    const QString last = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    return isNew_ ? last : Formatters::displayName(path_);
}

QString FolderCard::shownPath() const { return Formatters::abbreviatingHome(path_, QDir::homePath()); }

// isVisible() would say no until the window itself is shown; isHidden() reflects what setFolder()
// asked for.
bool FolderCard::showsBadge() const { return !badge_->isHidden(); }

// ---- KeyCap

namespace {
constexpr int capSide = 64;
constexpr int capShadowRoom = 12; ///< below the cap: the hard edge and the soft shadow
} // namespace

KeyCap::KeyCap(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QSize KeyCap::sizeHint() const {
    const QFontMetrics metrics(Theme::font(26, QFont::Medium));
    // The label gets 14 on each side: one 20 wide keeps the minimum of 64, one 70 wide makes a cap
    // of 98. With 8 more on each side and 12 below, that wider cap asks for 114 × 76.
    const int width = qMax(capSide, metrics.horizontalAdvance(label_) + 2 * 14);
    return {width + 2 * 8, capSide + capShadowRoom};
}

// Taken from the hint, not from the widget's width, so a stretched widget centres the cap instead
// of widening it: a cap of 64 in a widget 100 wide starts at 18. The 16 is the side room
// sizeHint() added.
QRect KeyCap::capRect() const { return QRect((width() - (sizeHint().width() - 16)) / 2, 0, sizeHint().width() - 16, capSide); }

void KeyCap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cap(capRect());
    // Both shadows are painted before the cap, which then covers their middle and leaves what
    // shows past its edge. The alphas are shares of 255: 0.18 becomes 46 and 0.12 becomes 31.
    paintShadow(painter, cap, ShadowStyle{12, 0, {0, 3}, QColor(0, 0, 0, qRound(0.18 * 255))});
    paintShadow(painter, cap, ShadowStyle{12, 8, {0, 4}, QColor(0, 0, 0, qRound(0.12 * 255))});
    QPainterPath shape;
    shape.addRoundedRect(cap, 12, 12);
    painter.fillPath(shape, Theme::color(ThemeColor::raised));
    painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
    painter.drawRoundedRect(cap.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    painter.setFont(Theme::font(26, QFont::Medium));
    painter.setPen(Theme::primaryText());
    painter.drawText(cap, Qt::AlignCenter, label_);
}

} // namespace tavrelo::app
