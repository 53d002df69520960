#pragma once
// Builds the settings window over the application's models: the General,
// Screenshots, Editor and About pages in a SettingsView. The window router keeps it.

class QWidget;

namespace tavrelo::app {

class AppEnvironment;
class SettingsView;

SettingsView* makeSettingsWindow(AppEnvironment& environment);

} // namespace tavrelo::app
