#pragma once
// The column of tool buttons floating over the canvas's left edge: one button
// per editor tool in the tools' order, the current tool highlighted, with
// dividers after the selection, numbering and crop tools. It owns no state:
// the highlight follows the model's tool, whatever changed it.

#include "Editor/EditorTool.h"
#include "UI/Kit/FloatingPanelFrame.h"

#include <vector>

namespace tavrelo::app {

class EditorModel;
class IconButton;

class ToolRail : public FloatingPanelFrame {
    Q_OBJECT
public:
    static constexpr int buttonSize = 34;

    ToolRail(EditorModel& model, QWidget* parent = nullptr);

    IconButton* button(EditorTool tool) const;
    /// The dividers, top to bottom.
    const std::vector<QWidget*>& dividers() const { return dividers_; }
    /// "Arrow (A)": the label and the upper-case key.
    static QString helpText(EditorTool tool);

public Q_SLOTS:
    void refresh();

private:
    EditorModel& model_;
    std::vector<IconButton*> buttons_;
    std::vector<QWidget*> dividers_;
};

} // namespace tavrelo::app
