#pragma once
// The editor's tabs as a row of chips in the top bar: a thumbnail, the file's
// base name, a dot while the tab holds unexported changes, and a close button
// shown on the selected or hovered chip. A click selects; the strip scrolls a
// newly selected chip into view, and keeps the selected chip in view when it
// first shows and when it is resized. Chips are kept by tab id and reused when the
// tabs change; their only state of their own is the hover flag.
//
// Assistive technologies see the strip as a page tab list holding the chips as
// page tabs (selected with their tab), each with its close button as a child.

#include "Editor/EditorTypes.h"

#include <QPointer>
#include <QScrollArea>

#include <chrono>
#include <unordered_map>

class QLabel;
class QPropertyAnimation;

namespace tavrelo::app {

class EditorModel;
class HoverButton;

class TabChip : public QWidget {
    Q_OBJECT
public:
    static constexpr int titleWidth = 150;

    TabChip(EditorModel& model, Uuid id, QWidget* parent = nullptr);

    const Uuid& id() const { return id_; }
    void setTab(const EditorTab& tab, int index, bool selected, bool modified);
    bool isSelected() const { return selected_; }
    bool isModified() const { return modified_; }
    bool isHovered() const { return hovered_; }
    /// Whether the close button is showing (it keeps its place when it is not).
    bool closeShown() const;
    HoverButton* closeButton() const { return close_; }
    QLabel* titleLabel() const { return title_; }
    QWidget* dot() const { return dot_; }
    QWidget* thumbnailView() const { return thumbnail_; }
    /// The symbol the thumbnail shows while there is no image ("photo" or "doc"); empty with an image.
    QString placeholderSymbol() const;
    /// The file's base name in full (the label may be elided).
    const QString& baseName() const { return baseName_; }

    /// What a click does.
    void selectTab();
    /// What the close button and the accessibility action do.
    void closeTab();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshLook();

    EditorModel& model_;
    Uuid id_;
    QWidget* thumbnail_;
    QLabel* title_;
    QWidget* dot_;
    HoverButton* close_;
    QString baseName_;
    bool selected_ = false;
    bool modified_ = false;
    bool hovered_ = false;
};

class TabStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds scrollDuration{150};
    static constexpr int minimumWidth = 120;

    explicit TabStrip(EditorModel& model, QWidget* parent = nullptr);

    /// The chips in tab order.
    std::vector<TabChip*> chips() const;
    TabChip* chip(const Uuid& id) const;
    /// For tests: how long the scroll to the selection takes.
    void setScrollDuration(std::chrono::milliseconds duration) { duration_ = duration; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    /// Chips were made, removed or reordered (the window chains their focus anew).
    void chipsChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Motion { animated, immediate };
    void scrollToSelection(Motion motion = Motion::animated);

    EditorModel& model_;
    QWidget* row_;
    std::unordered_map<Uuid, TabChip*> chips_;
    std::vector<TabChip*> order_;
    QPropertyAnimation* scroll_ = nullptr;
    std::chrono::milliseconds duration_ = scrollDuration;
    bool shownOnce_ = false;
};

} // namespace tavrelo::app
