/*
 * Builds a vertical bar with one checkable button per entry of the tool table and keeps it in step
 * with the model. A click sets the model's tool; the highlight is then recomputed from the model,
 * both on its change signal and directly after the click. Buttons are stored in table order but
 * looked up by enum value, so the two orders must agree.
 */
#include "Editor/Views/ToolRail.h"

#include "Editor/EditorModel.h"
#include "UI/Kit/IconButton.h"
#include "UI/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

/// A 20 × 1 line in the primary colour at 0.14, with 4 pixels above and below.
class RailDivider : public QWidget {
public:
    explicit RailDivider(QWidget* parent) : QWidget(parent) { setFixedSize(20, 9); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor ink = Theme::primaryText();
        ink.setAlphaF(0.14f);
        painter.fillRect(QRect(0, 4, 20, 1), ink);
    }
};

bool dividerAfter(EditorTool tool) {
    return tool == EditorTool::select || tool == EditorTool::counter || tool == EditorTool::crop;
}

} // namespace

ToolRail::ToolRail(EditorModel& model, QWidget* parent) : FloatingPanelFrame(12, parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    const QMargins shadow = shadowMargins();
    // The frame's shadow lies inside the widget, so its margins are added to the 5 pixels of
    // padding.
    column->setContentsMargins(shadow + QMargins(5, 5, 5, 5));
    column->setSpacing(2);
    for (const EditorToolInfo& info : editorTools) {
        const EditorTool tool = info.tool;
        auto* button = new IconButton(QString::fromLatin1(info.symbol), buttonSize, this);
        button->setToolTip(helpText(tool));
        button->setAccessibleName(label(tool));
        // Checked is what assistive technology reads as "selected".
        button->setCheckable(true);
        connect(button, &IconButton::clicked, this, [this, tool] {
            model_.setTool(tool);
            // A click on the current tool toggled the button but changed no tool.
            refresh();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        buttons_.push_back(button);
        if (dividerAfter(tool)) {
            auto* divider = new RailDivider(this);
            column->addWidget(divider, 0, Qt::AlignHCenter);
            dividers_.push_back(divider);
        }
    }
    connect(&model_, &EditorModel::toolChanged, this, &ToolRail::refresh);
    refresh();
}

// The enum value is the index: a tool with value 3 has to be the fourth entry of the table, or
// another tool's button is returned.
IconButton* ToolRail::button(EditorTool tool) const { return buttons_[static_cast<std::size_t>(tool)]; }

QString ToolRail::helpText(EditorTool tool) {
    return tr("%1 (%2)").arg(label(tool), QString(QChar::fromLatin1(info(tool).key)).toUpper());
}

// Setting the checked flag in code doesn't emit clicked, so this can run from the click handler
// without leading back into setTool.
void ToolRail::refresh() {
    for (const EditorToolInfo& info : editorTools) {
        IconButton* b = button(info.tool);
        const bool current = info.tool == model_.tool();
        b->setActive(current);
        b->setChecked(current);
    }
}

} // namespace tavrelo::app
