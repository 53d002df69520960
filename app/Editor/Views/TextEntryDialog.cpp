/*
 * Asks for one piece of text on behalf of a request that may add an annotation or change an
 * existing one. The request is stored when the dialog is filled and handed back with only its text
 * replaced, so whatever else it carries reaches the reader unchanged.
 */
#include "Editor/Views/TextEntryDialog.h"

#include "UI/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrelo::app {

TextEntryDialog::TextEntryDialog(QWidget* parent)
    : QDialog(parent),
      title_(new QLabel(tr("Text"), this)),
      field_(new QLineEdit(this)),
      commit_(new QPushButton(tr("Add"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Text"));
    setWindowModality(Qt::WindowModal);
    title_->setFont(Theme::font(TextStyle::headline));
    field_->setPlaceholderText(tr("Text"));
    field_->setMinimumWidth(240);
    commit_->setDefault(true);
    commit_->setAutoDefault(true);
    // Without auto-default, focusing Cancel can't make it the default button in place of the
    // commit button.
    cancel_->setAutoDefault(false);
    connect(commit_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    column->addWidget(title_);
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(commit_);
    column->addLayout(buttons);
}

void TextEntryDialog::present(const TextEditRequest& request) {
    request_ = request;
    commit_->setText(request.annotationID ? tr("Update") : tr("Add"));
    field_->setText(request.text.toQString());
    // With the old text selected and the field focused, the first typed character replaces it.
    field_->selectAll();
    field_->setFocus();
}

std::optional<TextEditRequest> TextEntryDialog::answered() const {
    // Works on a copy, so the stored request keeps its original text and this can be called
    // repeatedly.
    std::optional<TextEditRequest> copy = request_;
    if (copy) copy->text = Text::fromQString(field_->text());
    return copy;
}

} // namespace tavrelo::app
