/*
 * Gives widget classes their accessible roles and puts the tab order of several areas in sequence.
 * setRole() fills a table by class name, which the factory reads when Qt asks for a widget's
 * interface. tabStops() lists an area's stops in focus order, and chainTabOrder() links those
 * lists.
 */
#include "UI/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace tavrelo::app::Accessibility {
namespace {

/// Roles by class name; read and written on the main thread only.
QHash<QString, QAccessible::Role>& roles() {
    static QHash<QString, QAccessible::Role> table;
    return table;
}

QAccessibleInterface* roleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks with the object's class name and then its base classes' names, so subclasses get the
    // role too unless they have their own.
    if (const auto it = roles().constFind(className); it != roles().constEnd())
        return new QAccessibleWidget(widget, *it);
    // A plain window: Qt's fallback for a QWidget would report a client area.
    if (className == QLatin1String("QWidget") && widget->isWindow() && widget->windowType() == Qt::Window)
        return new QAccessibleWidget(widget, QAccessible::Window);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

bool reachedByTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

void installAccessibleRoles() {
    // The static's initialiser runs once, so repeated calls don't install the factory again.
    static const bool installed = (QAccessible::installFactory(roleFactory), true);
    (void)installed;
}

void setRole(const QMetaObject& type, QAccessible::Role role) {
    // Set a role before its widgets are first queried, as Qt keeps the interface it has made for
    // an object.
    installAccessibleRoles();
    roles().insert(QLatin1String(type.className()), role);
}

QList<QWidget*> tabStops(QWidget* area) {
    QList<QWidget*> stops;
    if (!area) return stops;
    if (reachedByTab(area)) stops.push_back(area);
    // The window's chain holds every widget of it once.
    QWidget* window = area->window();
    // The chain is a ring, so the walk ends on coming back to the window. Widgets with a focus
    // proxy are left out, since focus goes to the proxy.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (w != area && area->isAncestorOf(w) && reachedByTab(w) && !w->focusProxy()) stops.push_back(w);
    return stops;
}

void chainTabOrder(const QList<QWidget*>& areas) {
    QWidget* previous = nullptr;
    for (QWidget* area : areas) {
        for (QWidget* stop : tabStops(area)) {
            // previous carries over between areas: stops a, b and then c are linked a to b and b
            // to c. An area without stops leaves it as it was.
            if (previous && previous != stop) QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

} // namespace tavrelo::app::Accessibility
