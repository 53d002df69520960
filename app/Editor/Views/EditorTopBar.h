#pragma once
// The bar along the top of the editor window: the app mark, the tab strip
// (the only item that gives up width), the open, undo, redo, fit and
// show-in-file-manager buttons, the appearance and More menus, settings, and
// the capture and export actions. Every control's enablement is computed in
// refresh(), which runs on every model change it reads. No control binds a
// shortcut: the help texts quote the menu commands' keys.

#include "UI/Appearance.h"

#include <QToolButton>

#include <functional>

class QAction;
class QActionGroup;
class QHBoxLayout;
class QMenu;

namespace tavrelo::app {

class DragOutButton;
class EditorModel;
class IconButton;
class PillButton;
class Spinner;
class TabStrip;

/// A 30 × 28 menu button drawn like the icon buttons, without an indicator.
class MenuIconButton : public QToolButton {
    Q_OBJECT
public:
    MenuIconButton(const QString& symbol, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override { return {30, 28}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

class EditorTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 48;

    /// `initialAppearance` is the stored choice when the bar is made; the bar
    /// keeps its own copy, changed only by its menu.
    EditorTopBar(EditorModel& model, Appearance& appearance, AppAppearance initialAppearance,
                 std::function<void()> openSettings, QWidget* parent = nullptr);

    TabStrip* tabStrip() const { return tabStrip_; }
    IconButton* openButton() const { return open_; }
    IconButton* undoButton() const { return undo_; }
    IconButton* redoButton() const { return redo_; }
    IconButton* fitButton() const { return fit_; }
    IconButton* revealButton() const { return reveal_; }
    MenuIconButton* appearanceButton() const { return appearanceButton_; }
    QAction* appearanceAction(AppAppearance choice) const;
    MenuIconButton* moreButton() const { return more_; }
    QAction* removeCropAction() const { return removeCrop_; }
    QAction* discardAction() const { return discard_; }
    IconButton* settingsButton() const { return settings_; }
    PillButton* captureButton() const { return capture_; }
    IconButton* redactButton() const { return redact_; }
    Spinner* redactSpinner() const { return redactSpinner_; }
    PillButton* copyButton() const { return copy_; }
    PillButton* saveButton() const { return save_; }
    AppAppearance appearanceChoice() const { return appearanceChoice_; }

    DragOutButton* dragOutButton() const { return dragOut_; }
    /// The bar's controls from left to right, the tab chips first (each chip
    /// holds its close button): the order Tab walks them.
    QList<QWidget*> focusOrder() const;

    static QString appearanceSymbol(AppAppearance choice);

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    /// Discard Annotations… was chosen: the root view asks for confirmation.
    void discardRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void chooseAppearance(AppAppearance choice);

    EditorModel& model_;
    Appearance& appearance_;
    AppAppearance appearanceChoice_;
    std::function<void()> openSettings_;
    TabStrip* tabStrip_ = nullptr;
    IconButton* open_ = nullptr;
    IconButton* undo_ = nullptr;
    IconButton* redo_ = nullptr;
    IconButton* fit_ = nullptr;
    IconButton* reveal_ = nullptr;
    MenuIconButton* appearanceButton_ = nullptr;
    QActionGroup* appearanceGroup_ = nullptr;
    MenuIconButton* more_ = nullptr;
    QAction* removeCrop_ = nullptr;
    QAction* discard_ = nullptr;
    IconButton* settings_ = nullptr;
    PillButton* capture_ = nullptr;
    IconButton* redact_ = nullptr;
    Spinner* redactSpinner_ = nullptr;
    DragOutButton* dragOut_ = nullptr;
    QHBoxLayout* actions_ = nullptr;
    PillButton* copy_ = nullptr;
    PillButton* save_ = nullptr;
};

} // namespace tavrelo::app
