#pragma once
// The eight preset stroke colours of the style bar, with their names for help
// texts and accessibility. The first is the default stroke colour; the last
// two are the shared black and white.

#include "Models/RGBAColor.h"

#include <QtGlobal>

#include <array>

class QString;

namespace tavrelo::app::EditorPalette {

inline constexpr std::array<RGBAColor, 8> colors{{
    RGBAColor::kRed,
    {1, 0.58, 0, 1},
    {1, 0.84, 0, 1},
    {0.2, 0.7, 0.3, 1},
    {0, 0.48, 1, 1},
    {0.62, 0.3, 0.86, 1},
    RGBAColor::kBlack,
    RGBAColor::kWhite,
}};

/// English source texts, marked for translation in the context "EditorPalette".
inline constexpr std::array<const char*, 8> colorNames{{
    QT_TRANSLATE_NOOP("EditorPalette", "Red"),
    QT_TRANSLATE_NOOP("EditorPalette", "Orange"),
    QT_TRANSLATE_NOOP("EditorPalette", "Yellow"),
    QT_TRANSLATE_NOOP("EditorPalette", "Green"),
    QT_TRANSLATE_NOOP("EditorPalette", "Blue"),
    QT_TRANSLATE_NOOP("EditorPalette", "Purple"),
    QT_TRANSLATE_NOOP("EditorPalette", "Black"),
    QT_TRANSLATE_NOOP("EditorPalette", "White"),
}};

/// The name of colour `index` in the user's language.
QString colorName(std::size_t index);

} // namespace tavrelo::app::EditorPalette
