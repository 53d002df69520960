#pragma once
// What a view shows when it has nothing: a 48-pixel symbol, a title (15
// pixels semibold), a wrapping secondary description and an optional pill
// button, centred.

#include <QWidget>

class QLabel;

namespace tavrelo::app {

class PillButton;
class SymbolView;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, const QString& description, QWidget* parent = nullptr);

    /// Adds the action button (once); the caller connects it.
    PillButton* setAction(const QString& title, const QString& symbol, bool prominent);
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    PillButton* actionButton() const { return action_; }

private:
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* description_;
    PillButton* action_ = nullptr;
};

} // namespace tavrelo::app
