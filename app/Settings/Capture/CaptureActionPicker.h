#pragma once
// The choice of what happens after each new screenshot: one illustrated card
// per capture action in a two-column grid, a banner when notifications were
// refused, and the switch that copies every new screenshot to the clipboard.
// The settings page builds it compact, onboarding in full.
//
// The picker never stores the action itself: a click hands it to the setter
// (the environment's setCaptureAction), which asks for notification
// permission where needed. Clicks are not serialised, so the picker numbers
// them and shows only the answer to the latest: an earlier click answered
// late changes nothing on screen.

#include "Models/PreferenceEnums.h"
#include "UI/Kit/HoverButton.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QGridLayout;
class QVBoxLayout;

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class PillButton;
class SystemSettingsPanes;
class TrailingSwitchRow;

/// One action's card: a checkable button that draws its illustration, its
/// title with the selection mark and, unless compact, its description. It is
/// one accessible element (its name the title, its description the text).
class ActionCard : public HoverButton {
    Q_OBJECT
public:
    ActionCard(CaptureAction action, bool compact, QWidget* parent = nullptr);

    CaptureAction action() const { return action_; }
    bool isCompact() const { return compact_; }
    QString title() const;
    QString description() const;
    /// The colour the card is filled with now (raised while hovered and not selected).
    QColor fillColor() const;

    static qreal illustrationHeight(bool compact) { return compact ? 54 : 70; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int descriptionHeight(int width) const;
    bool keyboardFocus_ = false;

    CaptureAction action_;
    bool compact_;
};

class CaptureActionPicker : public QWidget {
    Q_OBJECT
public:
    /// Stores an action, answering whether it was stored.
    using Setter = std::function<QCoro::Task<bool>(CaptureAction)>;

    CaptureActionPicker(PreferencesModel& model, Setter setCaptureAction, SystemSettingsPanes& panes, bool compact,
                        QWidget* parent = nullptr);

    bool isCompact() const { return compact_; }
    ActionCard* card(CaptureAction action) const;
    /// The notification banner (hidden until a choice was refused).
    QWidget* banner() const { return banner_; }
    PillButton* notificationSettingsButton() const { return notificationSettings_; }
    bool notificationsDenied() const { return notificationsDenied_; }
    TrailingSwitchRow* clipboardSwitch() const { return clipboard_; }

    void refresh();

private:
    void select(CaptureAction action);
    static QCoro::Task<void> showAnswer(QPointer<CaptureActionPicker> self, QCoro::Task<bool> answer,
                                        std::uint64_t click);

    PreferencesModel& model_;
    Setter setCaptureAction_;
    SystemSettingsPanes& panes_;
    bool compact_;
    bool notificationsDenied_ = false;
    std::uint64_t clicks_ = 0;
    QVBoxLayout* layout_;
    std::array<ActionCard*, 4> cards_{};
    QWidget* banner_;
    PillButton* notificationSettings_;
    TrailingSwitchRow* clipboard_ = nullptr;
};

} // namespace tavrelo::app
