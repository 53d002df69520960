#pragma once
// The test capture: the user takes a screenshot and sees that Tavrelo saw it.
// The button is enabled with a watched folder and while no test waits; the
// display shows the waiting hint with a spinner, the detected file's name, or
// the hint after a time-out. The last result stays until the next test.

#include <QWidget>

class QLabel;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class CaptureController;
class PillButton;
class Spinner;
class SymbolView;

class TestCaptureRow : public QWidget {
    Q_OBJECT
public:
    TestCaptureRow(CaptureController& controller, PreferencesModel& preferences, QWidget* parent = nullptr);

    PillButton* button() const { return button_; }
    Spinner* spinner() const { return spinner_; }
    SymbolView* symbol() const { return symbol_; }
    QLabel* message() const { return message_; }

    void refresh();

private:
    CaptureController& controller_;
    PreferencesModel& preferences_;
    PillButton* button_;
    Spinner* spinner_;
    SymbolView* symbol_;
    QLabel* message_;
};

} // namespace tavrelo::app
