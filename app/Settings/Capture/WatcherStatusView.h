#pragma once
// Whether Tavrelo is watching, and which folder: the watcher's status as a
// symbol, a title and the folder's path, with the ways out of a folder that
// is gone (Retry, Choose Folder…) or unreadable (Show in File Manager, Retry).

#include <QWidget>

class QLabel;

namespace tavrelo::app {

class CaptureController;
class ElidedLabel;
class PillButton;
class SymbolView;

class WatcherStatusView : public QWidget {
    Q_OBJECT
public:
    explicit WatcherStatusView(CaptureController& controller, QWidget* parent = nullptr);

    SymbolView* symbol() const { return symbol_; }
    QLabel* title() const { return title_; }
    ElidedLabel* path() const { return path_; }
    /// The buttons shown now, in order.
    QList<PillButton*> visibleButtons() const;

    void refresh();

private:
    void retry();

    CaptureController& controller_;
    SymbolView* symbol_;
    QLabel* title_;
    ElidedLabel* path_;
    QWidget* unavailableButtons_;
    QWidget* permissionButtons_;
};

} // namespace tavrelo::app
