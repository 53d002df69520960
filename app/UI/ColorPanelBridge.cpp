/*
 * Keeps one colour dialog across calls and sends its live changes to the handler given last.
 * show() creates or re-parents the dialog, preselects the colour silently and raises it;
 * colorChanged() passes on each later pick. When the owning window deletes the dialog, the
 * QPointer turns null and the next show() builds a new one.
 */
#include "UI/ColorPanelBridge.h"

#include <QColorDialog>

namespace tavrelo::app {

ColorPanelBridge::~ColorPanelBridge() {
    if (!dialog_) return;
    // The connected lambda holds this bridge, and a dialog owned by its window can outlive it.
    QObject::disconnect(reports_);
    if (!dialog_->parent()) delete dialog_.data();
}

void ColorPanelBridge::show(RGBAColor initial, Handler onChange, QWidget* window) {
    onChange_ = std::move(onChange);
    QWidget* over = window ? window->window() : nullptr;
    if (!dialog_) {
        // Owned by the window it floats over, so it goes with that window.
        dialog_ = new QColorDialog(over);
        dialog_->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        reports_ = QObject::connect(dialog_, &QColorDialog::currentColorChanged, dialog_,
                                    [this](const QColor& color) { colorChanged(color); });
        dialog_->setWindowFlags(Qt::Tool);
    } else if (dialog_->parentWidget() != over) {
        // Re-parenting hides a widget, so the show() below is needed here too.
        dialog_->setParent(over, Qt::Tool);
    }
    {
        // Preselecting is not a change by the user.
        const QSignalBlocker quiet(dialog_);
        dialog_->setCurrentColor(QColor::fromRgbF(float(initial.red), float(initial.green), float(initial.blue), 1.0f));
    }
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

QColorDialog* ColorPanelBridge::dialog() const {
    return dialog_;
}

void ColorPanelBridge::colorChanged(const QColor& color) {
    const QColor srgb = color.toRgb();
    if (!srgb.isValid() || !onChange_) return;
    onChange_(RGBAColor{srgb.redF(), srgb.greenF(), srgb.blueF(), 1});
}

} // namespace tavrelo::app
