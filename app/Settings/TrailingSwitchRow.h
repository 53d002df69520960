#pragma once
// The row of every switch in the settings and the onboarding window: the
// label at the leading edge, at least 12 pixels, and a small switch at the
// trailing edge, vertically centred. The label's text is the switch's
// accessible name.

#include <QWidget>

class QLabel;

namespace tavrelo::app {

class SwitchButton;

class TrailingSwitchRow : public QWidget {
    Q_OBJECT
public:
    explicit TrailingSwitchRow(const QString& text, QWidget* parent = nullptr);
    /// A row whose label is a widget of the caller's; `accessibleName` names the switch.
    TrailingSwitchRow(QWidget* label, const QString& accessibleName, QWidget* parent = nullptr);

    SwitchButton* switchButton() const { return switch_; }
    QWidget* label() const { return label_; }
    /// The label as text, null for a row built with a label widget.
    QLabel* textLabel() const;

    bool isChecked() const;
    /// Shows `on` without emitting clicked().
    void setChecked(bool on);

Q_SIGNALS:
    /// The user switched it (click, Space).
    void clicked(bool checked);

private:
    QWidget* label_;
    SwitchButton* switch_;
};

} // namespace tavrelo::app
