#pragma once
// The seam through which selectable text over the image plugs into the
// canvas. The canvas owns no layer until one is installed; without a layer,
// or with one that is not supported, the recognise-text tool drags out a
// region instead. LiveTextOverlay is the real layer.
//
// Points are in image pixels; the layer paints through the canvas's own
// transform (image pixels to the viewport), after every other overlay.

#include "Models/Geometry.h"

#include <QString>

class QPainter;

namespace tavrelo::app {

class LiveTextLayer {
public:
    virtual ~LiveTextLayer() = default;

    /// Whether this machine can recognise text at all: the recogniser's data
    /// folder holds at least one language. Read once per process.
    static bool isSupported();

    /// Whether text selection over the image works here at all.
    virtual bool supported() const = 0;
    /// The image or document changed (false: after the usual pause), or the
    /// tool did (true: at once).
    virtual void schedule(bool immediately) = 0;
    /// A press with the recognise-text tool; true when the layer takes it, and
    /// with it the moves and the release that follow.
    virtual bool pointerPress(Point p, int clickCount) = 0;
    virtual void pointerMove(Point p) = 0;
    virtual void pointerRelease() = 0;
    /// Drops the text selection.
    virtual void resetSelection() = 0;
    /// The selected text, empty without a selection.
    virtual QString selectedText() const = 0;
    /// Stops any analysis (nothing is applied afterwards), drops the selection
    /// and hides the layer. The last applied analysis is kept for when the
    /// same image and document come back.
    virtual void tearDown() = 0;
    /// Tears the layer down and forgets the applied analysis too: the window
    /// closed, and its image is released.
    virtual void release() { tearDown(); }
    virtual void paint(QPainter& painter, double magnification) = 0;
};

} // namespace tavrelo::app
