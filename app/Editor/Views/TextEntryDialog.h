#pragma once
// The text-entry alert: "Text", a field pre-filled with the request's text,
// "Add" for a new text or "Update" for an edited one (the default button),
// and "Cancel". Window-modal; it keeps the request it answers.

#include "Editor/EditorTypes.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrelo::app {

class TextEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TextEntryDialog(QWidget* parent = nullptr);

    /// Fills the dialog for `request`; the caller opens it.
    void present(const TextEditRequest& request);
    const std::optional<TextEditRequest>& request() const { return request_; }
    /// The request with the typed text (none before present()).
    std::optional<TextEditRequest> answered() const;

    QLineEdit* field() const { return field_; }
    QPushButton* commitButton() const { return commit_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* title_;
    QLineEdit* field_;
    QPushButton* commit_;
    QPushButton* cancel_;
    std::optional<TextEditRequest> request_;
};

} // namespace tavrelo::app
