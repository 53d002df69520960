#include "Editor/Views/SensitiveDataNotice.h"

#include "Editor/EditorModel.h"
#include "UI/Accessibility.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>

#include <cmath>

namespace tavrelo::app {
namespace {
constexpr int horizontalPadding = 14;
constexpr int verticalPadding = 10;
} // namespace

SensitiveDataNotice::SensitiveDataNotice(EditorModel& model, QWidget* parent, std::chrono::milliseconds lifetime)
    : FloatingPanelFrame(10, parent), model_(model), label_(new QLabel(this)),
      close_(new IconButton(QStringLiteral("xmark"), 20, this)) {
    Accessibility::setRole(staticMetaObject, QAccessible::Notification);
    const QFont callout = Theme::font(TextStyle::callout);
    auto* row = new QHBoxLayout(this);
    // Inside the frame's own margins, where its shadow is drawn.
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(10);
    row->addWidget(new SymbolView(
        QStringLiteral("eye.slash.fill"), int(std::ceil(Theme::pixelSize(TextStyle::callout))) + 2,
        [] { return Theme::accent(); }, this));
    label_->setFont(callout);
    label_->setWordWrap(true);
    // Shown as it came: a notice is never looked up for translation.
    label_->setTextFormat(Qt::PlainText);
    row->addWidget(label_, 1);
    close_->setAccessibleName(tr("Close"));
    connect(close_, &QAbstractButton::clicked, this, [this] { model_.clearSensitiveDataNotice(); });
    row->addWidget(close_);
    setMaximumWidth(maximumPanelWidth + shadowMargins().left() + shadowMargins().right());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    lifetime_.setSingleShot(true);
    lifetime_.setInterval(lifetime);
    connect(&lifetime_, &QTimer::timeout, this, &SensitiveDataNotice::expire);
    connect(&model_, &EditorModel::sensitiveDataNoticeChanged, this, &SensitiveDataNotice::refresh);
    refresh();
}

QString SensitiveDataNotice::text() const {
    return label_->text();
}

void SensitiveDataNotice::refresh() {
    const std::optional<QString>& notice = model_.sensitiveDataNotice();
    if (!notice) {
        // Cleared: nothing left to time. The text stays for the way out.
        current_.reset();
        lifetime_.stop();
        return;
    }
    if (current_ == notice) return;
    current_ = notice;
    label_->setText(*notice);
    setAccessibleName(*notice);
    updateGeometry();
    if (isVisible()) lifetime_.start();
}

QSize SensitiveDataNotice::sizeHint() const {
    // As wide as the text on one line, up to the maximum; as high as it wraps there.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int fixed = margins.left() + margins.right() + layout()->spacing() * 2 +
                      layout()->itemAt(0)->sizeHint().width() + close_->sizeHint().width();
    const int natural = label_->fontMetrics().horizontalAdvance(label_->text()) + 1;
    const int width = std::min(maximumWidth(), fixed + natural);
    return {width, layout()->totalHeightForWidth(width)};
}

void SensitiveDataNotice::showEvent(QShowEvent* event) {
    FloatingPanelFrame::showEvent(event);
    refresh();
    if (current_) lifetime_.start();
}

void SensitiveDataNotice::hideEvent(QHideEvent* event) {
    FloatingPanelFrame::hideEvent(event);
    // Minimising the window is no end of the banner; being taken away is.
    if (event->spontaneous()) return;
    lifetime_.stop();
    expire();
}

void SensitiveDataNotice::expire() {
    const std::optional<QString>& notice = model_.sensitiveDataNotice();
    if (notice && current_ && *notice == *current_) model_.clearSensitiveDataNotice();
}

} // namespace tavrelo::app
