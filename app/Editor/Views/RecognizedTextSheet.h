#pragma once
// The sheet showing a text recognition result: the text to read and correct,
// and Copy, which puts the current text on the clipboard and keeps the sheet
// open. Built for the presentation the model holds when it is made; closing
// it by any means clears that presentation. The root view opens it
// window-modal with open().
//
// Return and Enter copy, also inside the text (copying is what the sheet is
// for, so Return reaches Copy before the text takes it as a new line);
// Shift+Return starts a new line.
// Escape closes without touching the clipboard.

#include "Editor/EditorTypes.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace tavrelo::app {

class EditorModel;
class PillButton;

class RecognizedTextSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;

    RecognizedTextSheet(EditorModel& model, QWidget* parent = nullptr);

    const TextRecognitionPresentation& result() const { return result_; }
    bool copiedAgain() const { return copiedAgain_; }

    /// Null for an empty result.
    QPlainTextEdit* textEdit() const { return text_; }
    PillButton* copyButton() const { return copy_; }
    PillButton* closeButton() const { return close_; }
    QWidget* copiedLabel() const { return copied_; }

    /// Clears the clipboard, stores the current text on it, shows "Copied".
    void copy();

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    EditorModel& model_;
    TextRecognitionPresentation result_;
    bool copiedAgain_ = false;
    QWidget* copied_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    PillButton* close_ = nullptr;
    PillButton* copy_ = nullptr;
};

} // namespace tavrelo::app
