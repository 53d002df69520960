/*
 * Computes, from sizes and screen rectangles alone, how tall a thumbnail is, how big its panel is
 * and where a stack of panels goes; the functions keep no state, so they can run in any order.
 */
#include "Capture/Preview/PreviewLayout.h"

#include <algorithm>
#include <cmath>

namespace tavrelo::app::PreviewLayout {

double imageHeight(QSize thumbnail) {
    // The slot width is a double, so this is no integer division: a 3000 × 500 panorama gives 50,
    // which the clamp raises to 90.
    const double height = thumbnailSlotWidth * thumbnail.height() / std::max(1, thumbnail.width());
    return std::clamp(height, minimumImageHeight, maximumImageHeight);
}

QSize panelSize(double imageHeight) {
    return QSize(panelWidth, static_cast<int>(std::lround(imageHeight + panelChromeHeight)));
}

QRectF fittedImage(QSizeF image, const QRectF& slot) {
    if (image.isEmpty() || slot.isEmpty()) return QRectF(slot.center(), QSizeF(0, 0));
    const QSizeF fitted = image.scaled(slot.size(), Qt::KeepAspectRatio);
    return QRectF(slot.x() + (slot.width() - fitted.width()) / 2, slot.y() + (slot.height() - fitted.height()) / 2,
                  fitted.width(), fitted.height());
}

std::vector<QPoint> stackOrigins(const QRect& available, std::span<const int> heightsOldestFirst) {
    std::vector<QPoint> origins(heightsOldestFirst.size());
    const int x = available.x() + available.width() - screenMargin - panelWidth;
    int bottom = available.y() + available.height() - screenMargin;
    // The test before the decrement stops the unsigned index at 0 and skips an empty list. On a
    // 1920 × 1080 area with heights {225, 200} the newest top is 1060 - 200 = 860, the older one
    // 848 - 225 = 623.
    for (std::size_t i = heightsOldestFirst.size(); i-- > 0;) {
        const int top = bottom - heightsOldestFirst[i];
        origins[i] = QPoint(x, top);
        bottom = top - stackGap;
    }
    return origins;
}

std::optional<std::size_t> chooseScreen(std::span<const QRect> screens, QPoint pointer,
                                        std::optional<std::size_t> primary) {
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (screens[i].contains(pointer)) return i;
    if (primary && *primary < screens.size()) return primary;
    return std::nullopt;
}

} // namespace tavrelo::app::PreviewLayout
