/*
 * Puts an optional symbol and a wrapping label in a row and takes their colour from a callback.
 * The constructor, setText() and palette changes all end in applyColor(), so the callback may
 * answer differently each time.
 */
#include "UI/Kit/NoteLine.h"

#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tavrelo::app {

NoteLine::NoteLine(const QString& symbol, TextStyle style, std::function<QColor()> color, QWidget* parent,
                   NoteLineLook look)
    : QWidget(parent), color_(std::move(color)), colouredText_(!look.secondaryText), label_(new QLabel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(look.gap);
    if (!symbol.isEmpty()) {
        // Uses color_ because the parameter was already moved from in the initialiser list.
        symbol_ = new SymbolView(symbol, int(Theme::pixelSize(style)) + 1, color_, this);
        // Top alignment keeps the symbol beside the first line when the text wraps.
        layout->addWidget(symbol_, 0, Qt::AlignTop);
    }
    label_->setFont(Theme::font(style));
    label_->setWordWrap(true);
    // Markup in a message is shown literally.
    label_->setTextFormat(Qt::PlainText);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (!colouredText_) Theme::useSecondaryText(label_);
    layout->addWidget(label_, 1);
    applyColor();
}

QString NoteLine::text() const {
    return label_->text();
}

void NoteLine::setText(const QString& text) {
    label_->setText(text);
    applyColor();
}

QColor NoteLine::orange() {
    return Theme::orange();
}
QColor NoteLine::red() {
    return Theme::red();
}
QColor NoteLine::green() {
    return Theme::green();
}
QColor NoteLine::accent() {
    return Theme::accent();
}
QColor NoteLine::secondary() {
    return Theme::secondaryText();
}

void NoteLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColor();
}

void NoteLine::applyColor() {
    if (symbol_) symbol_->update();
    // A hint's label got its colour from Theme::useSecondaryText(), so its palette is left alone.
    if (!colouredText_) return;
    QPalette palette = label_->palette();
    // The callback must not be empty here: calling an empty std::function throws.
    const QColor color = color_();
    // An unchanged colour skips setPalette() and the palette change event and repaint it would
    // cause.
    if (palette.color(QPalette::WindowText) == color) return;
    palette.setColor(QPalette::WindowText, color);
    label_->setPalette(palette);
}

QLabel* captionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(TextStyle::caption));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    Theme::useSecondaryText(label);
    return label;
}

} // namespace tavrelo::app
