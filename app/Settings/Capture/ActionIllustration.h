#pragma once
// A small drawing of what a capture action looks like on screen: an editor
// window with a marked-up screenshot, a thumbnail in the corner, a
// notification banner, or a tray. Everything is sized from the space offered,
// so the same drawing serves the normal (70 high) and the compact (54 high)
// action cards. The geometry is a pure function; painting only follows it.

#include "Models/PreferenceEnums.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <array>

class QPainter;

namespace tavrelo::app {

struct ActionIllustrationGeometry {
    QRectF background; ///< the whole area, radius 7

    // openEditor
    QRectF window;                   ///< the miniature window, radius 5
    std::array<QRectF, 3> windowDots; ///< red, yellow, green
    QRectF windowScreenshot;          ///< white, radius 2
    QRectF annotation;                ///< the orange ellipse

    // floatingPreview
    QRectF thumbnail;      ///< the raised frame, radius 6
    QRectF thumbnailImage; ///< white, radius 4
    QRectF thumbnailMark;  ///< the orange ellipse

    // notification
    QRectF banner;     ///< radius 5
    QRectF bannerIcon; ///< the application's square
    QRectF bannerLine1;
    QRectF bannerLine2;

    // none
    QRectF tray; ///< the tray symbol's box
};

/// The shapes of `action`'s drawing in an area of `size`, top-left at (0, 0);
/// the shapes of the other actions stay empty.
ActionIllustrationGeometry actionIllustrationGeometry(CaptureAction action, QSizeF size);

/// The annotation colour of the drawings: (0.89, 0.36, 0.24) in Display P3,
/// which sRGB holds as #F54F2F.
QColor actionIllustrationOrange();

/// Draws `action`'s illustration into `area`.
void paintActionIllustration(QPainter& painter, CaptureAction action, const QRectF& area,
                             const QColor& orange = actionIllustrationOrange());

/// The drawing as a widget of its own; action cards paint it inside themselves.
class ActionIllustration : public QWidget {
    Q_OBJECT
public:
    explicit ActionIllustration(CaptureAction action, QWidget* parent = nullptr);
    CaptureAction action() const { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CaptureAction action_;
};

} // namespace tavrelo::app
