#pragma once
// The small pieces the first-run window is made of. Each shows only what it
// is given and reports back only through its signal: none reads a model.
// Texts arrive worded (through Wording::text) and are shown as given.
//
// The sidebar pieces (SidebarBackground, StepRow, AppearanceSwitcher) paint
// fixed colours: the sidebar is dark in both appearances, and the kit takes
// its colours from the current scheme, not from a widget's palette.

#include "UI/Appearance.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/HoverButton.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tavrelo::app {

class ElidedLabel;
class PillButton;

namespace onboarding {
/// The sidebar's own accent, the same in both appearances.
QColor sidebarAccent();
} // namespace onboarding

/// The warm dark gradient behind the sidebar, with a light glow at the top
/// left and an orange one at the bottom right.
class SidebarBackground : public QWidget {
    Q_OBJECT
public:
    explicit SidebarBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// One step of the sidebar's list: a numbered (or checked) marker and the
/// step's title. Done before the current step, pending after it.
class StepRow : public QWidget {
    Q_OBJECT
public:
    enum class State { done, current, pending };

    StepRow(int index, const QString& title, int current, QWidget* parent = nullptr);

    int index() const { return index_; }
    QString title() const { return title_; }
    void setCurrent(int current);
    State state() const;
    /// The marker's square, for tests that look at its pixels.
    QRect markerRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    QString title_;
    int current_;
};

/// System, Light and Dark as three equal buttons on a translucent capsule.
/// A click only reports the value; the host applies and stores it, then
/// passes the value back with setSelection().
class AppearanceSwitcher : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceSwitcher(AppAppearance selection, QWidget* parent = nullptr);

    AppAppearance selection() const { return selection_; }
    /// Shows `selection` highlighted; emits nothing.
    void setSelection(AppAppearance selection);
    HoverButton* button(AppAppearance appearance) const;

Q_SIGNALS:
    /// A button was clicked (also the one already selected).
    void selected(tavrelo::app::AppAppearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppAppearance selection_;
    std::vector<HoverButton*> buttons_;
};

/// A step's heading, 26 pixels bold, with an optional detail under it.
class StepTitle : public QWidget {
    Q_OBJECT
public:
    StepTitle(const QString& title, const std::optional<QString>& detail, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; } ///< null without a detail

private:
    QLabel* title_;
    QLabel* detail_ = nullptr;
};

/// A symbol on a tinted square beside a title and a wrapping detail.
class FeatureRow : public QWidget {
    Q_OBJECT
public:
    FeatureRow(const QString& symbol, const QString& title, const QString& detail, QWidget* parent = nullptr);
    QLabel* detailLabel() const { return detail_; }

private:
    QLabel* detail_;
};

/// One of two options, as a whole-card button. Its look follows
/// setSelected(); a click (also on the selected card) only emits clicked().
class ChoiceCard : public HoverButton {
    Q_OBJECT
public:
    ChoiceCard(const QString& symbol, const QString& title, const QString& detail, bool selected,
               QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QString detail() const { return detail_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textWidth(int width) const;
    QString symbol_;
    QString detail_;
    bool selected_;
};

/// The folder that will be watched: its icon, name ("New" when it does not
/// exist yet), its path with the home folder as "~", and "Change…".
class FolderCard : public FloatingPanelFrame {
    Q_OBJECT
public:
    FolderCard(const QString& path, bool isNew, QWidget* parent = nullptr);

    void setFolder(const QString& path, bool isNew);
    QString path() const { return path_; }
    bool isNew() const { return isNew_; }
    QString name() const;
    QString shownPath() const;
    bool showsBadge() const;
    PillButton* changeButton() const { return change_; }
    /// The icon shown, for tests (a new folder shows the generic one).
    QIcon icon() const { return icon_; }

Q_SIGNALS:
    void changeRequested();

private:
    class QLabel* iconLabel_;
    QLabel* name_;
    QWidget* badge_;
    ElidedLabel* pathLabel_;
    PillButton* change_;
    QString path_;
    bool isNew_ = false;
    QIcon icon_;
};

/// A key of the keyboard, drawn as a raised cap with a hard lower edge. At
/// least 64 × 64; wider where the label needs it ("Print").
class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);
    QString label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    /// The cap itself, without the room its shadows take below it.
    QRect capRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};

} // namespace tavrelo::app
