#pragma once
// The Screenshots page of the settings window: everything about watching on
// one page that scrolls inside a fixed height. The Status card switches
// watching, shows the watcher, the last capture's routing warning (orange),
// the last failed save of the preferences and of the screenshot settings
// (red); the other cards hold the screenshot settings, the folders and what
// happens after a screenshot. comesOnScreen() re-reads the screenshot
// settings (it writes nothing); the window calls it when the page is shown.

#include "Settings/Capture/CaptureActionPicker.h"

#include <QScrollArea>

class QLabel;

namespace tavrelo {
class PreferencesModel;
enum class RoutingWarning;
} // namespace tavrelo

namespace tavrelo::app {

class Card;
class Clipboard;
class CaptureBehaviorView;
class CaptureController;
class FolderSetupView;
class NoteLine;
class SaveErrorLine;
class ScreenshotOptionsView;
class SystemSettingsPanes;
class TrailingSwitchRow;
class WatcherStatusView;

class CaptureSettingsView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int pageHeight = 540;

    CaptureSettingsView(CaptureController& controller, PreferencesModel& preferences,
                        CaptureActionPicker::Setter setCaptureAction, SystemSettingsPanes& panes,
                        Clipboard& clipboard, bool settingsInMemory, QWidget* parent = nullptr);

    /// The window shows the page (a program show or a change of tab).
    void comesOnScreen();

    QList<Card*> cards() const { return cards_; }
    TrailingSwitchRow* watchSwitch() const { return watch_; }
    WatcherStatusView* watcherStatus() const { return watcherStatus_; }
    NoteLine* routingWarning() const { return routingWarning_; }
    SaveErrorLine* saveError() const { return saveError_; }
    NoteLine* settingsWriteError() const { return settingsWriteError_; }
    ScreenshotOptionsView* screenshotOptions() const { return options_; }
    FolderSetupView* folderSetup() const { return folders_; }
    CaptureBehaviorView* behavior() const { return behavior_; }

    /// The text of a routing warning of the last capture.
    static QString warningText(RoutingWarning warning);

    void refresh();

private:
    void orderFocus();

    CaptureController& controller_;
    PreferencesModel& preferences_;
    QList<Card*> cards_;
    TrailingSwitchRow* watch_;
    WatcherStatusView* watcherStatus_;
    NoteLine* routingWarning_;
    SaveErrorLine* saveError_;
    NoteLine* settingsWriteError_;
    ScreenshotOptionsView* options_;
    FolderSetupView* folders_;
    CaptureBehaviorView* behavior_;
};

} // namespace tavrelo::app
