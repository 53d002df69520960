#pragma once
// What assistive technologies are told beyond each widget's own name: the
// roles of windows and of custom widgets, and the order Tab walks.
//
// Qt reports a top-level window made of a plain QWidget as a client area,
// which AT-SPI shows as a filler; a screen reader then finds no window to
// name. installAccessibleRoles() makes every such window a frame (dialogs and
// message boxes keep their own roles). The application installs it once.

#include <QAccessible>
#include <QList>

class QWidget;
struct QMetaObject;

namespace tavrelo::app::Accessibility {

/// Installs the role factory (once per process; later calls do nothing).
void installAccessibleRoles();

/// Widgets of `type` (not of its subclasses) report `role`, with Qt's plain
/// widget interface otherwise. Installs the factory.
void setRole(const QMetaObject& type, QAccessible::Role role);

/// The widgets inside `area` (or `area` itself) that Tab reaches, in the order
/// of the window's focus chain now.
QList<QWidget*> tabStops(QWidget* area);

/// Chains the tab stops of `areas` one after another, in the given order. A
/// stop hidden now keeps its place; Tab passes it by until it shows.
void chainTabOrder(const QList<QWidget*>& areas);

} // namespace tavrelo::app::Accessibility
