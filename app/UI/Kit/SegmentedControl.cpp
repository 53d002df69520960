/*
 * Builds one checkable button per title and leaves the selection to an exclusive button group,
 * with each title's position as the group id. Clicks arrive through idClicked, where lastEmitted_
 * filters out repeats before selectionChanged is emitted. setSelectedIndex() checks a button
 * directly and then updates lastEmitted_, so the next click is compared with what is shown. The
 * control itself paints the track, and the segments paint themselves over it.
 */
#include "UI/Kit/SegmentedControl.h"

#include "UI/Kit/ShadowCache.h"
#include "UI/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tavrelo::app {
namespace {

constexpr qreal trackRadius = 7;

// Draws itself completely, without the tool button's style: a raised box while checked, a hover
// fill while enabled and hovered or pressed, and otherwise just its text over the track.
class Segment final : public QToolButton {
public:
    explicit Segment(const QString& title, QWidget* parent) : QToolButton(parent) {
        setText(title);
        setCheckable(true);
        setFont(Theme::font(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Makes Qt repaint the button when the pointer enters or leaves, which paintEvent() relies
        // on when it reads underMouse().
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override {
        // The 24 added to the width leaves 12 pixels on each side: a title 40 wide gives 64 by 24.
        return {fontMetrics().horizontalAdvance(text()) + 24, 24};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            paintShadow(painter, box, ShadowStyle{5, 2, {0, 1}, QColor(0, 0, 0, 30)});
            QPainterPath shape;
            shape.addRoundedRect(box, 5, 5);
            painter.fillPath(shape, Theme::color(ThemeColor::raised));
            painter.setPen(QPen(Theme::color(ThemeColor::border), 1.0));
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        } else if (isEnabled() && (underMouse() || isDown())) {
            QPainterPath shape;
            shape.addRoundedRect(box, 5, 5);
            painter.fillPath(shape, Theme::color(ThemeColor::hover));
        }
        QColor ink = Theme::primaryText();
        if (!isEnabled()) ink.setAlphaF(ink.alphaF() * 0.35f);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new Segment(titles[i], this);
        // The explicit id makes ids and positions agree; ids the group assigns itself are
        // negative.
        group_->addButton(button, i);
        layout->addWidget(button);
    }
    // idClicked does not fire for setChecked(), which is why setSelectedIndex() emits nothing.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        // A click on the segment already selected changes nothing.
        if (lastEmitted_ == id) return;
        lastEmitted_ = id;
        Q_EMIT selectionChanged(id);
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::optional<int> SegmentedControl::selectedIndex() const {
    // The group answers -1 when nothing is checked, and real ids start at 0.
    const int id = group_->checkedId();
    return id < 0 ? std::nullopt : std::optional<int>(id);
}

void SegmentedControl::setSelectedIndex(std::optional<int> index) {
    // An index without a button falls through to the other branch and clears the selection, just
    // like no index.
    if (index && group_->button(*index)) {
        group_->button(*index)->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        // An exclusive group keeps one button checked; let go for a moment.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    // Read back from the group, since an unknown index has cleared the selection. After clearing,
    // this is -1, so a click on any segment is reported.
    lastEmitted_ = selectedIndex().value_or(-1);
}

// Null when no segment has this index.
QToolButton* SegmentedControl::segment(int index) const { return qobject_cast<QToolButton*>(group_->button(index)); }

int SegmentedControl::count() const { return int(group_->buttons().size()); }

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), trackRadius, trackRadius);
    painter.fillPath(track, Theme::color(ThemeColor::selection));
}

} // namespace tavrelo::app
