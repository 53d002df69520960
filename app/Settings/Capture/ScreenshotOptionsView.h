#pragma once
// The "Screenshot settings" card: the floating-thumbnail switch, the saving
// location with "Save Here" (or a check once screenshots are saved into the
// watched folder), and, while Tavrelo keeps a backup, the row that puts the
// former values back. It opens with what these settings are here, and says
// when they last only for this run. Every change goes through the capture
// controller; the view then shows what the controller reads back.

#include <QWidget>

class QLabel;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class CaptureController;
class NoteLine;
class PillButton;
class SymbolView;
class TrailingSwitchRow;

class ScreenshotOptionsView : public QWidget {
    Q_OBJECT
public:
    /// `settingsInMemory`: the settings are kept for this run only.
    ScreenshotOptionsView(CaptureController& controller, PreferencesModel& preferences, bool settingsInMemory,
                          QWidget* parent = nullptr);

    QLabel* caption() const { return caption_; }
    NoteLine* inMemoryNote() const { return inMemory_; }
    TrailingSwitchRow* instantEditorSwitch() const { return instantEditor_; }
    QLabel* locationDetail() const { return locationDetail_; }
    PillButton* saveHereButton() const { return saveHere_; }
    SymbolView* doneCheck() const { return done_; }
    QWidget* restoreRow() const { return restoreRow_; }
    PillButton* restoreButton() const { return restore_; }

    /// The caption of the location row for the controller's current state.
    QString locationDetailText() const;

    void refresh();

private:
    CaptureController& controller_;
    PreferencesModel& preferences_;
    QLabel* caption_;
    NoteLine* inMemory_;
    TrailingSwitchRow* instantEditor_;
    QLabel* locationDetail_;
    PillButton* saveHere_;
    SymbolView* done_;
    QWidget* restoreDivider_;
    QWidget* restoreRow_;
    PillButton* restore_;
};

} // namespace tavrelo::app
