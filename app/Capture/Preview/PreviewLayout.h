#pragma once
// The arithmetic of the floating previews, apart from any widget: the
// thumbnail's height in a panel, the panel's size, where a stack of panels
// goes on a screen, and which screen that is.
//
// Screen coordinates have y growing downwards. A screen's available area is
// given as a QRect whose right and bottom edges are x() + width() and
// y() + height() (QRect::right() and bottom() are one pixel short).

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace tavrelo::app::PreviewLayout {

inline constexpr int panelWidth = 316;
/// The thumbnail may use the panel's width less its padding.
inline constexpr double thumbnailSlotWidth = 300;
inline constexpr double minimumImageHeight = 90;
inline constexpr double maximumImageHeight = 220;
/// Panel height = imageHeight + 16 + 40 (padding and the button row).
inline constexpr double panelChromeHeight = 16 + 40;
inline constexpr int padding = 8;
inline constexpr int spacing = 8;
inline constexpr int rowSpacing = 6;
inline constexpr int rowHeight = 28;
inline constexpr int screenMargin = 20;
inline constexpr int stackGap = 12;
inline constexpr int maximumPanels = 4;
/// The longer side of the thumbnail decoded for a panel.
inline constexpr int thumbnailPixels = 640;

/// 300 × h ÷ max(1, w), kept between 90 and 220; not rounded (16:9 gives 168.75).
double imageHeight(QSize thumbnail);
/// 316 × (imageHeight + 56), the height rounded to whole pixels.
QSize panelSize(double imageHeight);
/// The rectangle the thumbnail is drawn in: the image fitted into the
/// 300 × imageHeight slot at (8, top), centred, never larger than the slot.
QRectF fittedImage(QSizeF image, const QRectF& slot);

/// Top-left points of panels with these heights, oldest first, on a screen
/// with this available area: the newest 20 from the right and bottom edges,
/// each older one 12 above the one after it.
std::vector<QPoint> stackOrigins(const QRect& available, std::span<const int> heightsOldestFirst);

/// Of the screens with these geometries, the first that contains `pointer`,
/// else `primary`; nothing when there is neither.
std::optional<std::size_t> chooseScreen(std::span<const QRect> screens, QPoint pointer,
                                        std::optional<std::size_t> primary);

} // namespace tavrelo::app::PreviewLayout
