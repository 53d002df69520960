/*
 * Draws texts in theme colours and shows the last failed save of the preferences. The label asks
 * for its colour while painting, so no theme signal has to reach it. The error line reads the
 * model in refresh(), which runs at construction, on the model's signal and after a change of
 * parent.
 */
#include "Settings/SaveErrorLine.h"

#include "Preferences/PreferencesModel.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"

#include <QEvent>
#include <QHBoxLayout>

namespace tavrelo::app {

TintedLabel::TintedLabel(std::function<QColor()> color, QWidget* parent) : QLabel(parent), color_(std::move(color)) {
    // Messages come from outside the interface, so markup in them is shown as typed.
    setTextFormat(Qt::PlainText);
}

void TintedLabel::paintEvent(QPaintEvent* event) {
    // The colour of the current scheme, also after a switch between light and dark.
    const QColor color = color_();
    // Set only on a difference, since a changed palette asks for another paint; that one finds the
    // colours equal and goes straight to drawing.
    if (palette().color(QPalette::WindowText) != color) {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
    }
    QLabel::paintEvent(event);
}

RedCaption::RedCaption(QWidget* parent) : TintedLabel([] { return Theme::red(); }, parent) {
    setFont(Theme::font(TextStyle::caption));
    setWordWrap(true);
    // Minimum makes the height hint a lower bound, so a layout doesn't squeeze the wrapped lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

SaveErrorLine::SaveErrorLine(PreferencesModel& model, QWidget* parent)
    : QWidget(parent), model_(model), label_(new RedCaption(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* symbol = new SymbolView(QStringLiteral("exclamationmark.triangle"), 12, [] { return Theme::red(); }, this);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(label_, 1);
    connect(&model_, &PreferencesModel::lastSaveErrorChanged, this, &SaveErrorLine::refresh);
    refresh();
}

void SaveErrorLine::refresh() {
    const auto& error = model_.lastSaveError();
    label_->setText(error ? QString::fromStdString(*error) : QString());
    // Shown with its parent: a widget without one would open as a window.
    if (parentWidget() || !error) setVisible(error.has_value());
}

void SaveErrorLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // An error that came while there was no parent left the line hidden; with a parent it can now
    // be shown.
    if (event->type() == QEvent::ParentChange) refresh();
}

} // namespace tavrelo::app
