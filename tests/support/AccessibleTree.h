#pragma once
// What assistive technologies get from a widget tree, for view tests: the
// controls that have no accessible name, and the order Tab walks.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

namespace tavrelo::test {

/// Whether a screen reader treats `role` as a control a user acts on.
inline bool isControlRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Link:
    case QAccessible::TreeItem: return true;
    default: return false;
    }
}

/// The controls shown under `root` whose accessible interface has no name,
/// as "class (tool tip)", joined by commas; empty when all have names.
inline std::string unnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (iface && isControlRole(iface->role()) && iface->text(QAccessible::Name).isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" (") + w->toolTip() +
                           QStringLiteral(")");
    }
    return unnamed.join(QStringLiteral(", ")).toStdString();
}

/// The widgets Tab visits after `from`, as Qt picks them (shown, enabled,
/// taking Tab focus), up to `from` again or `limit` stops.
inline std::vector<QWidget*> tabWalk(QWidget* from, int limit = 200) {
    std::vector<QWidget*> stops;
    QWidget* window = from->window();
    for (QWidget* w = from->nextInFocusChain(); w && w != from && int(stops.size()) < limit;
         w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(window) &&
            w->isEnabled())
            stops.push_back(w);
    }
    return stops;
}

} // namespace tavrelo::test
