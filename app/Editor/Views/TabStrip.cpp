/*
 * Lays the model's tabs out as a sideways-scrolling row of chips, keeping one chip per tab id so
 * that a chip's hover and focus survive updates. Model signals run TabStrip::refresh(), which
 * creates, reuses, deletes and orders chips and fills them through setTab(); a change of selection
 * then scrolls the chip into view. Chips pass selecting and closing to the model by id and change
 * their look when its signals come back. The accessibility classes present the chips as direct
 * children of the strip, and their factory is installed by the constructors, before an interface
 * can be requested. The row paints the selected chip's shadow, so chips repaint their parent along
 * with themselves.
 */
#include "Editor/Views/TabStrip.h"

#include "Editor/EditorModel.h"
#include "Editor/EditorShortcuts.h"
#include "Foundation/Paths.h"
#include "UI/Formatters.h"
#include "UI/Kit/Animations.h"
#include "UI/Kit/HoverButton.h"
#include "UI/Kit/ShadowCache.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <algorithm>

namespace tavrelo::app {
namespace {

constexpr int chipHeight = 30;
constexpr qreal chipRadius = 8;

// Seconds become milliseconds and the rest is cut: 1.2345 seconds gives 1234.
QDateTime captureTime(const CaptureRecord& record) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(record.capturedAt().unixSeconds() * 1000.0));
}

/// 22 × 15: the thumbnail aspect-filled, or a placeholder symbol, in a
/// radius-3 shape with a hairline border inside it.
class ChipThumbnail : public QWidget {
public:
    explicit ChipThumbnail(QWidget* parent) : QWidget(parent) { setFixedSize(22, 15); }

    // Without an image the symbol is drawn. The symbol is stored in either case, so both arguments
    // describe the same tab.
    void set(std::optional<QImage> image, QString symbol) {
        image_ = std::move(image);
        symbol_ = std::move(symbol);
        update();
    }
    const QString& symbol() const { return symbol_; }
    bool hasImage() const { return image_.has_value(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 3, 3);
        // An image that is present but null falls back to the symbol too.
        if (image_ && !image_->isNull()) {
            painter.save();
            painter.setClipPath(shape);
            // Expanding fills the frame and lets the longer side overhang. A 200 × 100 image
            // scales to 30 × 15, starts at x = (22 - 30) / 2 = -4, and the clip cuts 4 pixels off
            // each side.
            const QSizeF fill = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF((width() - fill.width()) / 2, (height() - fill.height()) / 2), fill);
            painter.drawImage(target, *image_);
            painter.restore();
        } else {
            constexpr int glyph = 9;
            // Whole-number division keeps the symbol on whole pixels: (22 - 9) / 2 gives 6 and (15
            // - 9) / 2 gives 3.
            const QRect box((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
            painter.drawPixmap(box, Symbols::pixmap(symbol_, box.size(), Theme::secondaryText(), devicePixelRatioF()));
        }
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.setBrush(Qt::NoBrush);
        // The radius shrinks by the same half pixel as the rectangle, so the border runs parallel
        // to the clipped edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
    }

private:
    std::optional<QImage> image_;
    QString symbol_;
};

// Marks a tab with unexported changes. Unlike the close button it gives up its space when hidden,
// so the chip gets narrower.
class ModifiedDot : public QWidget {
public:
    explicit ModifiedDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent());
        painter.drawEllipse(QRectF(rect()));
    }
};

/// The chip's close button: an 8.5-pixel bold cross in a 14 × 14 frame.
class ChipCloseButton : public HoverButton {
public:
    explicit ChipCloseButton(QWidget* parent) : HoverButton(parent) {
        setFixedSize(14, 14);
        setFocusPolicy(Qt::TabFocus);
        QSizePolicy policy = sizePolicy();
        // The button comes and goes with hovering; keeping its space stops the chip's width, and
        // the chips after it, from jumping.
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect box(3, 3, 8, 8);
        painter.drawPixmap(box, Symbols::pixmap(QStringLiteral("xmark"), box.size(), Theme::secondaryText(),
                                                devicePixelRatioF()));
    }
};

/// The row of chips; it paints the selected chip's small shadow, which the
/// chip cannot paint outside itself.
class ChipRow : public QWidget {
public:
    explicit ChipRow(QWidget* parent) : QWidget(parent) {}
    // Asked anew at each paint, so the row keeps no chip pointer that could outlive its chip.
    std::function<TabChip*()> selected;

protected:
    void paintEvent(QPaintEvent*) override {
        TabChip* chip = selected ? selected() : nullptr;
        if (!chip || !chip->isVisible()) return;
        QPainter painter(this);
        // Chips are children of the row, so their geometry is already in its coordinates. A parent
        // paints before its children, which puts the shadow under the chip. The alpha is 0.08 *
        // 255 = 20.4, rounded to 20.
        paintShadow(painter, QRectF(chip->geometry()),
                    ShadowStyle{chipRadius, 2, {0, 1}, QColor(0, 0, 0, qRound(0.08 * 255))});
    }
};

/// The strip is a page tab list whose children are the chips alone: the
/// scroll area's viewport and the row between them are layout, not content.
class TabStripAccessible : public QAccessibleWidget {
public:
    explicit TabStripAccessible(TabStrip* strip) : QAccessibleWidget(strip, QAccessible::PageTabList) {}

    QString text(QAccessible::Text t) const override {
        // A name set on the widget wins; the translated default fills in when there is none.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return TabStrip::tr("Tabs");
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(strip()->chips().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<TabChip*> chips = strip()->chips();
        // Indexes come from outside, so one out of range yields null. The interfaces handed out
        // belong to Qt's accessibility cache, not to the caller.
        if (index < 0 || index >= static_cast<int>(chips.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(chips[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const std::vector<TabChip*> chips = strip()->chips();
        // Interfaces are matched by the object behind them, and an object that is not one of the
        // chips gives -1.
        const auto it = std::find(chips.begin(), chips.end(), child->object());
        return it == chips.end() ? -1 : static_cast<int>(it - chips.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (TabChip* chip : strip()->chips()) {
            QAccessibleInterface* c = QAccessible::queryAccessibleInterface(chip);
            // Both the point and rect() are in screen coordinates, so the scroll position needs no
            // correction.
            if (c && c->rect().contains(x, y)) return c;
        }
        return nullptr;
    }

private:
    TabStrip* strip() const { return static_cast<TabStrip*>(widget()); }
};

/// A chip is a page tab, selected when its tab is; its one child is the
/// close button, which takes focus of its own. "Close tab" is also an action
/// beside the press.
class TabChipAccessible : public QAccessibleWidget {
public:
    explicit TabChipAccessible(TabChip* chip) : QAccessibleWidget(chip, QAccessible::PageTab) {}

    static QString closeAction() { return TabChip::tr("Close tab"); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Added on top of the ordinary widget state, which still supplies focus, visibility and
        // the like.
        s.selectable = true;
        s.selected = chip()->isSelected();
        return s;
    }
    QAccessibleInterface* parent() const override {
        // Climbs past the row and the viewport to the strip, so that a chip's parent agrees with
        // the strip's child list. The default would name the row, which that list leaves out.
        for (QWidget* w = chip()->parentWidget(); w; w = w->parentWidget())
            if (auto* strip = qobject_cast<TabStrip*>(w)) return QAccessible::queryAccessibleInterface(strip);
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(chip()->closeButton()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == chip()->closeButton() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* close = child(0);
        return close && close->rect().contains(x, y) ? close : nullptr;
    }
    // The close action's name is translated text. doAction() compares with the same function, so
    // the two have to go on sharing it.
    QStringList actionNames() const override { return {pressAction(), closeAction()}; }
    void doAction(const QString& name) override {
        // Both actions take the same route as the mouse and the close button; an unknown name does
        // nothing.
        if (name == pressAction())
            chip()->selectTab();
        else if (name == closeAction())
            chip()->closeTab();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TabChip* chip() const { return static_cast<TabChip*>(widget()); }
};

// Qt tries class names with the installed factories; null means this one does not handle the name,
// leaving it to other factories or the default. The returned interface passes into Qt's ownership.
QAccessibleInterface* chipAccessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String(TabChip::staticMetaObject.className()))
        return new TabChipAccessible(static_cast<TabChip*>(object));
    if (className == QLatin1String(TabStrip::staticMetaObject.className()))
        return new TabStripAccessible(static_cast<TabStrip*>(object));
    return nullptr;
}

void installChipAccessibleFactory() {
    // The static initializer runs once however many strips and chips are made; the comma
    // expression turns the void call into a value to store.
    static const bool installed = (QAccessible::installFactory(chipAccessibleFactory), true);
    (void)installed;
}

} // namespace

// Puts the parts in place without any content. setTab() supplies that, and TabStrip::refresh()
// calls it right after making a chip.
TabChip::TabChip(EditorModel& model, Uuid id, QWidget* parent)
    : QWidget(parent), model_(model), id_(std::move(id)), thumbnail_(new ChipThumbnail(this)), title_(new QLabel(this)),
      dot_(new ModifiedDot(this)), close_(new ChipCloseButton(this)) {
    installChipAccessibleFactory();
    setFixedHeight(chipHeight);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    title_->setMaximumWidth(titleWidth);
    title_->setTextFormat(Qt::PlainText);
    close_->setToolTip(tr("Close tab (the file is not deleted)"));
    close_->setAccessibleName(tr("Close tab"));
    connect(close_, &HoverButton::clicked, this, &TabChip::closeTab);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 5, 0);
    row->setSpacing(6);
    row->addWidget(thumbnail_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(close_, 0, Qt::AlignVCenter);
}

// Takes the tab's whole visible state at once; index counts from 0 in tab order. refreshLook()
// comes last because it reads the fields set here.
void TabChip::setTab(const EditorTab& tab, int index, bool selected, bool modified) {
    selected_ = selected;
    modified_ = modified;
    const std::string fileName = paths::lastComponent(tab.record.original().path());
    baseName_ = QString::fromStdString(paths::splitExtension(fileName).first);
    const QString symbol = tab.record.source() == CaptureSource::manualImport ? QStringLiteral("doc")
                                                                              : QStringLiteral("photo");
    // The cast holds because the constructor makes thumbnail_ as a ChipThumbnail and nothing here
    // replaces it.
    static_cast<ChipThumbnail*>(thumbnail_)->set(tab.thumbnail, symbol);

    const QDateTime time = captureTime(tab.record);
    const QLocale locale;
    setToolTip(QString::fromStdString(fileName) + QStringLiteral(" — ") +
               Formatters::abbreviatedDateShortenedTime(time, locale));
    // The leading bullet carries the modified dot into the spoken name, since the dot has no
    // accessible text of its own.
    setAccessibleName((modified ? QStringLiteral("•, ") : QString()) + baseName_ + QStringLiteral(", ") +
                      Formatters::standardTime(time, locale));
    // The Show Tab commands reach the first nine tabs only.
    const QKeySequence showTab = EditorShortcuts::showTab(index + 1);
    // An empty text is written too: a chip that moves from ninth to tenth place must lose the
    // shortcut it announced before.
    setAccessibleDescription(showTab.isEmpty() ? QString() : EditorShortcuts::text(showTab));
    refreshLook();
}

QString TabChip::placeholderSymbol() const {
    const auto* thumbnail = static_cast<const ChipThumbnail*>(thumbnail_);
    return thumbnail->hasImage() ? QString() : thumbnail->symbol();
}

// Asks whether the button would show inside the chip, so the answer holds even while the window
// itself is hidden.
bool TabChip::closeShown() const { return close_->isVisibleTo(this); }

// Changes nothing in the chip itself; selected_ follows when the model's signal brings a new
// setTab().
void TabChip::selectTab() { model_.select(id_); }

void TabChip::closeTab() { model_.closeTab(id_); }

void TabChip::refreshLook() {
    title_->setFont(Theme::font(12, selected_ ? QFont::DemiBold : QFont::Normal));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, selected_ ? Theme::primaryText() : Theme::secondaryText());
    title_->setPalette(palette);
    // Measured after the font is set, because the semi-bold face is wider: a name that fits while
    // unselected may be shortened once selected. Cutting in the middle keeps both the start and
    // the end readable.
    title_->setText(title_->fontMetrics().elidedText(baseName_, Qt::ElideMiddle, titleWidth));
    dot_->setVisible(modified_);
    close_->setVisible(selected_ || hovered_);
    if (QAccessible::isActive()) {
        // These flags say which state may have changed, not its new value; a listener reads that
        // from state(), so selected_ has to be set by now.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
    // The shadow around the chip belongs to the row's painting and would stay behind without this.
    if (parentWidget()) parentWidget()->update();
}

void TabChip::paintEvent(QPaintEvent*) {
    std::optional<QColor> fill;
    if (selected_)
        fill = Theme::color(ThemeColor::raised);
    else if (hovered_)
        fill = Theme::color(ThemeColor::hover);
    // A chip neither selected nor hovered paints no ground, so the bar shows through. Selection
    // outranks hovering.
    if (!fill) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), chipRadius, chipRadius);
    painter.fillPath(shape, *fill);
    if (selected_) {
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), chipRadius - 0.5, chipRadius - 0.5);
    }
}

// Accepting the left press makes Qt send the matching release here; other buttons are ignored and
// pass on to the parent.
void TabChip::mousePressEvent(QMouseEvent* event) { event->setAccepted(event->button() == Qt::LeftButton); }

void TabChip::mouseReleaseEvent(QMouseEvent* event) {
    // Selection waits for the release inside the chip, so dragging off before letting go cancels
    // it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) selectTab();
}

void TabChip::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        selectTab();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TabChip::enterEvent(QEnterEvent*) {
    hovered_ = true;
    refreshLook();
}

void TabChip::leaveEvent(QEvent*) {
    hovered_ = false;
    refreshLook();
}

void TabChip::changeEvent(QEvent* event) {
    // The title's colour was copied into its palette and must be taken again. That sets the
    // label's palette, not the chip's, so it does not lead back here.
    if (event->type() == QEvent::PaletteChange) refreshLook();
    QWidget::changeEvent(event);
}

TabStrip::TabStrip(EditorModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    installChipAccessibleFactory();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With few chips the row stretches to the viewport's width; with many it keeps its own minimum
    // and scrolls.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    auto* row = new ChipRow(this);
    row->selected = [this]() -> TabChip* {
        const auto& id = model_.selectedID();
        return id ? chip(*id) : nullptr;
    };
    row_ = row;
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(2, 6, 2, 6);
    layout->setSpacing(4);
    // The stretch takes the spare width, which keeps the chips together at the left. refresh()
    // relies on it being the last item.
    layout->addStretch(1);
    setWidget(row_);
    // The bar shows through: setWidget() turned the row's own fill on.
    row_->setAutoFillBackground(false);
    scroll_ = new QPropertyAnimation(horizontalScrollBar(), "value", this);
    scroll_->setEasingCurve(QEasingCurve::OutCubic);
    connect(&model_, &EditorModel::tabsChanged, this, &TabStrip::refresh);
    connect(&model_, &EditorModel::sessionChanged, this, &TabStrip::refresh);
    connect(&model_, &EditorModel::draftFlagsChanged, this, &TabStrip::refresh);
    connect(&model_, &EditorModel::selectedIDChanged, this, [this] {
        // Refreshing first makes sure a newly selected tab has its chip before the scroll looks it
        // up.
        refresh();
        scrollToSelection();
    });
    refresh();
}

// Returns a copy in tab order, so a caller's loop is not disturbed if a refresh replaces order_
// meanwhile.
std::vector<TabChip*> TabStrip::chips() const { return order_; }

TabChip* TabStrip::chip(const Uuid& id) const {
    const auto it = chips_.find(id);
    return it == chips_.end() ? nullptr : it->second;
}

// The extra 12 is the row's top and bottom margin of 6 each, making 42 in all.
QSize TabStrip::sizeHint() const { return {minimumWidth, chipHeight + 12}; }
QSize TabStrip::minimumSizeHint() const { return sizeHint(); }

// Chips of tabs still present move from chips_ to kept, and those left over have lost their tab.
// If tabs 1, 2, 3 become 3, 1, both chips are reused in the new order and chip 2 is deleted. Tab
// ids have to be unique, since both maps hold one chip per id.
void TabStrip::refresh() {
    auto* layout = static_cast<QHBoxLayout*>(row_->layout());
    std::unordered_map<Uuid, TabChip*> kept;
    std::vector<TabChip*> order;
    const auto& tabs = model_.tabs();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        const EditorTab& tab = tabs[i];
        TabChip* c = chip(tab.id());
        if (!c) c = new TabChip(model_, tab.id(), row_);
        chips_.erase(tab.id());
        kept.emplace(tab.id(), c);
        order.push_back(c);
        c->setTab(tab, static_cast<int>(i), model_.selectedID() == tab.id(), model_.hasUnexportedChanges(tab.id()));
    }
    // Deleting a chip also takes it out of the row and its layout.
    for (auto& [id, gone] : chips_) delete gone;
    chips_ = std::move(kept);
    // Put the chips in tab order ahead of the trailing stretch.
    for (TabChip* c : order) layout->removeWidget(c);
    // With the kept chips removed the stretch alone is left, so inserting at 0, 1, 2 and so on
    // puts them all in front of it.
    for (std::size_t i = 0; i < order.size(); ++i) layout->insertWidget(static_cast<int>(i), order[i]);
    // A child added to a parent that is already visible stays hidden until it is shown.
    for (TabChip* c : order) c->setVisible(true);
    // Compares which chips stand where; a new title, dot or selection alone does not count as a
    // change.
    const bool changed = order != order_;
    order_ = std::move(order);
    row_->update();
    // Emitted last, when chips() and chip() already give the new state to whoever listens.
    if (changed) Q_EMIT chipsChanged();
}

void TabStrip::scrollToSelection(Motion motion) {
    const auto& id = model_.selectedID();
    // Before the first show the viewport has no settled width to measure against; showEvent()
    // makes up for the skipped call.
    if (!id || !shownOnce_) return;
    TabChip* c = chip(*id);
    if (!c) return;
    // The row's size and the scroll range follow the chips now, not at the next layout pass.
    row_->layout()->activate();
    row_->resize(std::max(viewport()->width(), row_->sizeHint().width()), viewport()->height());
    QScrollBar* bar = horizontalScrollBar();
    const int viewWidth = viewport()->width();
    // During an animation the distance is measured from where the row will stop, so quick
    // successive selections do not aim from a passing position.
    const int current = scroll_->state() == QAbstractAnimation::Running ? scroll_->endValue().toInt() : bar->value();
    const QRect g = c->geometry();
    // The row moves the least that shows the whole chip. At 100 in a 300-pixel view, a chip
    // spanning 380 to 460 gives 460 - 300 = 160, one starting at 60 gives 60, and one already in
    // view leaves 100.
    int target = current;
    // A chip wider than the strip shows its start: the thumbnail and the name.
    if (g.left() < current || g.width() > viewWidth)
        target = g.left();
    else if (g.right() + 1 > current + viewWidth)
        target = g.right() + 1 - viewWidth;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    // Stopped before the test below, or an earlier animation would carry the row away from a
    // target it already stands at.
    scroll_->stop();
    if (target == bar->value()) return;
    if (motion == Motion::immediate || !Animations::enabled() || duration_.count() <= 0) {
        bar->setValue(target);
        return;
    }
    scroll_->setDuration(static_cast<int>(duration_.count()));
    // Starts from the bar's actual value, not from current, so taking over a running animation
    // causes no jump.
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->start();
}

void TabStrip::wheelEvent(QWheelEvent* event) {
    // A mouse wheel only turns vertically: here it moves the row sideways.
    const QPoint delta = event->angleDelta();
    // A sideways turn wins when there is one. An ordinary notch down is -120, which moves the row
    // 60 pixels towards its end; the bar keeps the value within its range.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}

void TabStrip::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Set before the call below, which returns at once without it.
    shownOnce_ = true;
    // A window that opens on a tab far along the row shows that tab's chip
    // whole, not cut at the strip's edge.
    scrollToSelection(Motion::immediate);
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so the scroll is worked out from the new size.
    QScrollArea::resizeEvent(event);
    // Narrowing the window must not push the selected chip out of view; the
    // row jumps, since it follows the window's edge as that moves.
    scrollToSelection(Motion::immediate);
}

} // namespace tavrelo::app
