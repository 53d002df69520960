#pragma once
// The "Folders" card: where the screenshot settings say screenshots are
// saved, which folder Tavrelo watches, a folder of their own when the watched
// one is generic, the ways to change it, Refresh, and the test capture.
// Every change goes through the capture controller; paths never widen the
// page (the location wraps anywhere, the watched folder loses its middle on
// at most two lines).

#include <QTextEdit>
#include <QWidget>

#include <optional>

class QGroupBox;
class QLabel;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class CaptureController;
class Clipboard;
class ElidedLabel;
class NoteLine;
class PillButton;
class TestCaptureRow;

/// A read-only, selectable path that wraps anywhere and is as tall as its text.
class WrappingPathView : public QTextEdit {
    Q_OBJECT
public:
    explicit WrappingPathView(QWidget* parent = nullptr);
    void setPath(const QString& path);
    QString path() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class FolderSetupView : public QWidget {
    Q_OBJECT
public:
    /// The watched folder's Copy puts its path on `clipboard`.
    FolderSetupView(CaptureController& controller, PreferencesModel& preferences, Clipboard& clipboard,
                    QWidget* parent = nullptr);

    WrappingPathView* locationPath() const { return locationPath_; }
    QLabel* implicitNote() const { return implicitNote_; }
    /// A tool that always saves to its own folder says so beside that folder.
    QLabel* fixedFolderNote() const { return fixedFolderNote_; }
    NoteLine* missingNote() const { return missingNote_; }
    ElidedLabel* watchedFolder() const { return watchedFolder_; }
    QWidget* suggestion() const { return suggestion_; }
    PillButton* useDedicatedButton() const { return useDedicated_; }
    NoteLine* suggestionError() const { return suggestionError_; }
    PillButton* useSystemFolderButton() const { return useSystemFolder_; }
    PillButton* chooseFolderButton() const { return chooseFolder_; }
    PillButton* refreshButton() const { return refresh_; }
    TestCaptureRow* testCaptureRow() const { return testCapture_; }

    void refresh();

private:
    void useDedicatedFolder();

    CaptureController& controller_;
    PreferencesModel& preferences_;
    Clipboard& clipboard_;
    QGroupBox* locationBox_;
    WrappingPathView* locationPath_;
    QLabel* implicitNote_;
    QLabel* fixedFolderNote_;
    NoteLine* missingNote_;
    ElidedLabel* watchedFolder_;
    QWidget* suggestion_;
    PillButton* useDedicated_;
    NoteLine* suggestionError_;
    PillButton* useSystemFolder_;
    PillButton* chooseFolder_;
    PillButton* refresh_;
    TestCaptureRow* testCapture_;
    /// Why the dedicated folder could not be made; cleared by the next success.
    std::optional<QString> adoptError_;
};

} // namespace tavrelo::app
