/*
 * Puts the image's pixel size, the zoom buttons and the current percentage on a panel of fixed
 * size. Clicks only request a kind of zoom from the model; the figures change when the model
 * signals and refresh reads them back. As the panel can't grow, refresh also divides the width
 * between the size text and the gap after it.
 */
#include "Editor/Views/ZoomControl.h"

#include "Editor/EditorModel.h"
#include "Editor/EditorShortcuts.h"
#include "UI/Formatters.h"
#include "UI/Kit/HoverButton.h"
#include "UI/Kit/IconButton.h"
#include "UI/StableDigits.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tavrelo::app {
namespace {

using EditorShortcuts::Command;

constexpr int padding = 10;
constexpr int buttonSpacing = 2;

/// The percentage: a flat button, 12 pixels semibold, centred.
class PercentButton final : public HoverButton {
public:
    explicit PercentButton(QWidget* parent) : HoverButton(parent) {
        setFont(Theme::font(12, QFont::DemiBold));
        // Tab reaches the button, but a click on it leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The floor of 40 applies when the font measures narrow: a text width of 30 gives 34, so 40 is
    // used, while 38 gives 42.
    QSize sizeHint() const override {
        // The widest percentage the canvas reaches keeps the pill still.
        return {std::max(40, stableDigitWidth(fontMetrics(), QStringLiteral("800%")) + 4), 22};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = Theme::primaryText();
        // Scales the colour's own alpha instead of replacing it, so an ink at 0.85 is drawn at
        // 0.51 while pressed.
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
    // Inside the frame's own margins, where its shadow is drawn.
    layout->setContentsMargins(padding, 0, padding, 0);
    layout->setSpacing(buttonSpacing);

    pixelSize_->setFont(Theme::font(11.5));
    Theme::useSecondaryText(pixelSize_);
    pixelSize_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(pixelSize_);

    struct Button {
        QAbstractButton* button;
        EditorModel::ZoomKind kind;
        QString help;
        QString name;
    };
    // The order of this table is also the order of the buttons in the row.
    const Button buttons[] = {
        {zoomOut_, EditorModel::ZoomKind::zoomOut,
         Wording::text("Zoom Out (⌘−)", {}, EditorShortcuts::keys(Command::zoomOut)), tr("Zoom Out")},
        {percent_, EditorModel::ZoomKind::actualSize,
         Wording::text("Actual Size (⌘0)", {}, EditorShortcuts::keys(Command::actualSize)), tr("Actual Size")},
        {zoomIn_, EditorModel::ZoomKind::zoomIn,
         Wording::text("Zoom In (⌘+)", {}, EditorShortcuts::keys(Command::zoomIn)), tr("Zoom In")},
        {fit_, EditorModel::ZoomKind::fit, tr("Zoom to fit"), tr("Zoom to fit")},
    };
    for (const Button& b : buttons) {
        b.button->setToolTip(b.help);
        b.button->setAccessibleName(b.name);
        // The kind is copied into the handler because the table is gone once the constructor
        // returns.
        connect(b.button, &QAbstractButton::clicked, this, [this, kind = b.kind] { model_.requestZoom(kind); });
        layout->addWidget(b.button);
    }
    // Takes the leftover width at the end, so the buttons stay packed together, also while the
    // pixel size is hidden.
    layout->addStretch(1);
    setFixedSize(sizeHint());

    for (auto signal : {&EditorModel::zoomPercentChanged, &EditorModel::selectedIDChanged})
        connect(&model_, signal, this, &ZoomControl::refresh);
    connect(&model_, &EditorModel::sessionChanged, this, &ZoomControl::refresh);
    connect(&model_, &EditorModel::loadStateChanged, this, &ZoomControl::refresh);
    refresh();
}

QSize ZoomControl::sizeHint() const {
    // The shadow is drawn within the widget, around the panel, so the widget must be larger than
    // the panel by its margins.
    return panelSize.grownBy(shadowMargins());
}

void ZoomControl::refresh() {
    const AnnotationSession* session = model_.currentSession();
    // A hidden label takes no place in the layout, so without a session the buttons move up to the
    // leading padding.
    pixelSize_->setVisible(session != nullptr);
    if (session) {
        const Size size = session->document().imagePixelSize;
        const QString text = Formatters::pixelSize(size.width, size.height);
        pixelSize_->setText(text);
        pixelSize_->setAccessibleName(text + QStringLiteral(" px"));
        // Its room on the trailing side, beyond the layout's spacing: without
        // it the text reads as run into the minus button. The panel keeps its
        // width, so the widest sizes take room from the gap, never the text.
        const int textWidth = stableDigitWidth(pixelSize_->fontMetrics(), text);
        int buttons = 0;
        // The casts give the list a single element type. Each button is counted with one spacing,
        // as the first gap lies between the text and the minus button: four gaps of 2 pixels make
        // 8.
        for (const QWidget* b : {static_cast<QWidget*>(zoomOut_), static_cast<QWidget*>(percent_),
                                 static_cast<QWidget*>(zoomIn_), static_cast<QWidget*>(fit_)})
            buttons += b->sizeHint().width() + buttonSpacing;
        // What remains after 10 pixels of padding at both ends, the buttons and the text; a long
        // text can make it negative.
        const int free = panelSize.width() - 2 * padding - buttons - textWidth;
        // The layout already puts 2 pixels after the label, so they come off the wanted gap. With
        // 5 pixels free and a larger limit the gap is 5; with -3 free it is 0 and the text still
        // gets its full width.
        const int room = std::clamp(free, 0, pixelSizeRoom - buttonSpacing);
        // The gap is a margin inside the label, so the fixed width has to include it or the text
        // would lose that many pixels.
        pixelSize_->setContentsMargins(0, 0, room, 0);
        pixelSize_->setFixedWidth(textWidth + room);
    }
    const QString percent = QString::number(model_.zoomPercent()) + QLatin1Char('%');
    percent_->setText(percent);
    // Read as the button's value by screen readers that show descriptions.
    percent_->setAccessibleDescription(percent);
}

} // namespace tavrelo::app
