#pragma once
// The colour panel of the windows that share it: a non-modal QColorDialog tool window
// over the editor, without alpha and without buttons, drawn by Qt itself (a
// desktop's own dialog may not report live changes). Every change the user
// makes reaches the handler of the latest show(), as an opaque colour.

#include "Models/RGBAColor.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QColor;
class QColorDialog;
class QWidget;

namespace tavrelo::app {

class ColorPanelBridge {
public:
    using Handler = std::function<void(RGBAColor)>;

    /// The panel itself is made at the first show().
    ColorPanelBridge() = default;
    ColorPanelBridge(const ColorPanelBridge&) = delete;
    ColorPanelBridge& operator=(const ColorPanelBridge&) = delete;
    /// A panel its window still owns stays, reporting to no one.
    ~ColorPanelBridge();

    /// Replaces the handler, shows `initial` (its red, green and blue, alpha
    /// 1) and raises the panel over `window`'s top-level window.
    void show(RGBAColor initial, Handler onChange, QWidget* window);

    /// The panel, once shown (null before, or after its window went away).
    QColorDialog* dialog() const;

    /// What the panel reports: the colour in sRGB with alpha 1, to the latest
    /// handler; nothing without one or for a colour sRGB cannot express.
    void colorChanged(const QColor& color);

private:
    QPointer<QColorDialog> dialog_;
    QMetaObject::Connection reports_;
    Handler onChange_;
};

} // namespace tavrelo::app
