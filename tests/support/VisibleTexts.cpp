/*
 * Collects strings from a widget tree by asking widgets, actions and item models for them, without
 * painting. visibleTexts() visits the root and then its descendants; addWidget() reads one widget
 * and passes its actions to addAction(), which follows their menus. One seen set runs through the
 * whole walk, so an action or model shared by several widgets is read once, though equal texts
 * from different places are all kept.
 */
#include "VisibleTexts.h"

#include "UI/Wording.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSet>
#include <QTabBar>
#include <QWidget>

namespace tavrelo::test {
namespace {

void addText(QStringList& out, const QString& text) {
    if (!text.isEmpty()) out << text;
}

void addAction(QStringList& out, const QAction* action, QSet<const QObject*>& seen) {
    if (seen.contains(action)) return;
    // Marked before going into the menu, so a menu that leads back to this action ends the
    // recursion.
    seen.insert(action);
    addText(out, action->text());
    // Where no icon text or tooltip is set, Qt derives both from the text: "&Open..." adds itself
    // and then "Open" twice.
    addText(out, action->iconText());
    addText(out, action->toolTip());
    addText(out, action->statusTip());
    addText(out, action->whatsThis());
    if (const QMenu* menu = action->menu()) {
        addText(out, menu->title());
        for (const QAction* inner : menu->actions()) addAction(out, inner, seen);
    }
}

void addWidget(QStringList& out, const QWidget* widget, QSet<const QObject*>& seen) {
    if (seen.contains(widget)) return;
    seen.insert(widget);
    // Asking by property name needs no case for each widget class; a property the widget lacks
    // gives an invalid value, which the type check drops.
    for (const char* property : {"text", "placeholderText", "title", "plainText"}) {
        const QVariant value = widget->property(property);
        if (value.userType() == QMetaType::QString) addText(out, value.toString());
    }
    addText(out, widget->windowTitle());
    addText(out, widget->toolTip());
    addText(out, widget->statusTip());
    addText(out, widget->whatsThis());
    addText(out, widget->accessibleName());
    addText(out, widget->accessibleDescription());
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        for (int i = 0; i < combo->count(); ++i) addText(out, combo->itemText(i));
    if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
        for (int i = 0; i < tabs->count(); ++i) {
            addText(out, tabs->tabText(i));
            addText(out, tabs->tabToolTip(i));
        }
    if (const auto* items = qobject_cast<const QAbstractItemView*>(widget); items && items->model()) {
        // Painted cells show the model's texts; their tooltips show too.
        const QAbstractItemModel* model = items->model();
        if (!seen.contains(model)) {
            seen.insert(model);
            // Titles and cells come from the model, so columns and rows the view hides count as
            // well.
            for (int c = 0; c < model->columnCount(); ++c)
                addText(out, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            for (int r = 0; r < model->rowCount(); ++r)
                for (int c = 0; c < model->columnCount(); ++c) {
                    const QModelIndex index = model->index(r, c);
                    addText(out, index.data(Qt::DisplayRole).toString());
                    addText(out, index.data(Qt::ToolTipRole).toString());
                }
        }
    }
    for (const QAction* action : widget->actions()) addAction(out, action, seen);
}

} // namespace

QStringList visibleTexts(const QWidget* root) {
    QStringList out;
    if (!root) return out;
    QSet<const QObject*> seen;
    addWidget(out, root, seen);
    // findChildren searches all levels but leaves out the root itself, hence the separate call
    // above.
    for (const QWidget* child : root->findChildren<QWidget*>()) addWidget(out, child, seen);
    return out;
}

QStringList visibleTextsNamingTheMac(const QWidget* root) {
    QStringList out;
    for (const QString& text : visibleTexts(root))
        if (app::Wording::namesTheMac(text)) out << text;
    return out;
}

} // namespace tavrelo::test
