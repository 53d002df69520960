/*
 * Looks up a preset colour's name by index and translates it; `at` throws from index 8 on.
 */
#include "Editor/EditorPalette.h"

#include <QCoreApplication>
#include <QString>

namespace tavrelo::app::EditorPalette {

QString colorName(std::size_t index) {
    return QCoreApplication::translate("EditorPalette", colorNames.at(index));
}

} // namespace tavrelo::app::EditorPalette
