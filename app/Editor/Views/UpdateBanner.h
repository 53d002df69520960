#pragma once
// UpdateBanner: one line over the editor's content while an update waits:
// the text shortens at the right before the button ever does. In any other
// state it is hidden and takes no room.

#include "UI/Kit/FloatingPanelFrame.h"

namespace tavrelo::app {

class ElidedLabel;
class PillButton;
class UpdateController;

class UpdateBanner : public FloatingPanelFrame {
    Q_OBJECT
public:
    explicit UpdateBanner(UpdateController& updates, QWidget* parent = nullptr);

    ElidedLabel* label() const { return label_; }
    PillButton* button() const { return button_; }

    void refresh();

private:
    UpdateController& updates_;
    ElidedLabel* label_;
    PillButton* button_;
};

} // namespace tavrelo::app
