#pragma once
// The texts a widget tree shows a user: texts, titles, placeholders, tooltips,
// status tips, accessible names and descriptions, window titles, combo box
// items, tab texts, the display and tooltip texts of item views' models (and
// their column titles), and the actions of its widgets and their menus. Hidden
// widgets count too: their texts show in another state.

#include <QStringList>

class QWidget;

namespace tavrelo::test {

QStringList visibleTexts(const QWidget* root);

/// Those of visibleTexts() that name the Mac (Wording::namesTheMac). Every
/// window's main states are checked with this and expected to give nothing.
QStringList visibleTextsNamingTheMac(const QWidget* root);

} // namespace tavrelo::test
