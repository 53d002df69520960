#include "Editor/Views/ZoomControl.h"

#include "Editor/EditorModel.h"
#include "Editor/Views/StableDigits.h"
#include "UI/Kit/HoverButton.h"
#include "UI/Kit/IconButton.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace tavrelo::app {
namespace {

constexpr int padding = 10;

/// The percentage: a flat button, 12 pixels semibold, centred.
class PercentButton final : public HoverButton {
public:
    explicit PercentButton(QWidget* parent) : HoverButton(parent) {
        setFont(Theme::font(12, QFont::DemiBold));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // The widest percentage the canvas reaches keeps the pill still.
        return {std::max(40, stableDigitWidth(fontMetrics(), QStringLiteral("800%")) + 4), 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = Theme::primaryText();
        if (isDown()) ink.setAlphaF(ink.alphaF() * 0.6f);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

ZoomControl::ZoomControl(EditorModel& model, QWidget* parent)
    : FloatingPanelFrame(10, parent), model_(model), pixelSize_(new QLabel(this)),
      zoomOut_(new IconButton(QStringLiteral("minus"), 24, this)), percent_(new PercentButton(this)),
      zoomIn_(new IconButton(QStringLiteral("plus"), 24, this)),
      fit_(new IconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 24, this)) {
    auto* layout = new QHBoxLayout(this);
    const QMargins shadow = shadowMargins();
    layout->setContentsMargins(shadow.left() + padding, shadow.top(), shadow.right() + padding, shadow.bottom());
    layout->setSpacing(2);

    pixelSize_->setFont(Theme::font(11.5));
    Theme::useSecondaryText(pixelSize_);
    // Its 4 pixels of room on the trailing side.
    pixelSize_->setContentsMargins(0, 0, 4, 0);
    pixelSize_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(pixelSize_);

    struct Button {
        QAbstractButton* button;
        EditorModel::ZoomKind kind;
        QString help;
        QString name;
    };
    const Button buttons[] = {
        {zoomOut_, EditorModel::ZoomKind::zoomOut,
         Wording::text("Zoom Out (⌘−)", {}, QKeySequence(Qt::CTRL | Qt::Key_Minus)), tr("Zoom Out")},
        {percent_, EditorModel::ZoomKind::actualSize,
         Wording::text("Actual Size (⌘0)", {}, QKeySequence(Qt::CTRL | Qt::Key_0)), tr("Actual Size")},
        {zoomIn_, EditorModel::ZoomKind::zoomIn,
         Wording::text("Zoom In (⌘+)", {}, QKeySequence(Qt::CTRL | Qt::Key_Plus)), tr("Zoom In")},
        {fit_, EditorModel::ZoomKind::fit, tr("Zoom to fit"), tr("Zoom to fit")},
    };
    for (const Button& b : buttons) {
        b.button->setToolTip(b.help);
        b.button->setAccessibleName(b.name);
        connect(b.button, &QAbstractButton::clicked, this, [this, kind = b.kind] { model_.requestZoom(kind); });
        layout->addWidget(b.button);
    }
    layout->addStretch(1);
    setFixedSize(sizeHint());

    for (auto signal : {&EditorModel::zoomPercentChanged, &EditorModel::selectedIDChanged})
        connect(&model_, signal, this, &ZoomControl::refresh);
    connect(&model_, &EditorModel::sessionChanged, this, &ZoomControl::refresh);
    connect(&model_, &EditorModel::loadStateChanged, this, &ZoomControl::refresh);
    refresh();
}

QSize ZoomControl::sizeHint() const {
    return panelSize.grownBy(shadowMargins());
}

void ZoomControl::refresh() {
    const AnnotationSession* session = model_.currentSession();
    pixelSize_->setVisible(session != nullptr);
    if (session) {
        const Size size = session->document().imagePixelSize;
        const QString text = QStringLiteral("%1 × %2")
                                 .arg(static_cast<long long>(std::trunc(size.width)))
                                 .arg(static_cast<long long>(std::trunc(size.height)));
        pixelSize_->setText(text);
        pixelSize_->setAccessibleName(text + QStringLiteral(" px"));
        pixelSize_->setFixedWidth(stableDigitWidth(pixelSize_->fontMetrics(), text) + 4);
    }
    const QString percent = QString::number(model_.zoomPercent()) + QLatin1Char('%');
    percent_->setText(percent);
    // Read as the button's value by screen readers that show descriptions.
    percent_->setAccessibleDescription(percent);
}

} // namespace tavrelo::app
