#pragma once
// The "After a screenshot" card: the compact action picker, what becomes of
// the screenshot file (keep, copy or move to a destination folder), the
// destination, and a warning when the chosen handling would keep originals in
// place after all. The warning comes from the routing rule the pipeline
// applies (FileRoutingService::effectiveHandling: same device and inode, case
// sensitive), so the view never compares paths itself.

#include "Settings/Capture/CaptureActionPicker.h"

#include <QWidget>

#include <optional>

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class CaptureController;
class ElidedLabel;
class NoteLine;
class PillButton;
class SystemSettingsPanes;

class CaptureBehaviorView : public QWidget {
    Q_OBJECT
public:
    CaptureBehaviorView(CaptureController& controller, PreferencesModel& preferences,
                        CaptureActionPicker::Setter setCaptureAction, SystemSettingsPanes& panes,
                        QWidget* parent = nullptr);

    CaptureActionPicker* picker() const { return picker_; }
    QButtonGroup* handlingGroup() const { return handling_; }
    QRadioButton* handlingButton(OriginalHandling handling) const;
    QWidget* destinationRow() const { return destinationRow_; }
    ElidedLabel* destinationPath() const { return destinationPath_; }
    PillButton* chooseDestinationButton() const { return chooseDestination_; }
    NoteLine* warning() const { return warning_; }
    QLabel* moveNote() const { return moveNote_; }

    /// The warning for the current preferences, if any.
    std::optional<QString> destinationWarning() const;

    void refresh();

private:
    CaptureController& controller_;
    PreferencesModel& preferences_;
    CaptureActionPicker* picker_;
    QButtonGroup* handling_;
    QWidget* destinationRow_;
    ElidedLabel* destinationPath_;
    PillButton* chooseDestination_;
    NoteLine* warning_;
    QLabel* moveNote_;
};

} // namespace tavrelo::app
