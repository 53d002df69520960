/*
 * Shows two small groups of text labels. The footer listens to the model and rewrites its three
 * labels together on a change, while the summary knows no model and shows the lines it is handed
 * through setLines. The footer's wording comes from ConverterTexts; the code here decides what is
 * visible and which label gives up width.
 */
#include "Converter/Views/ListFooter.h"

#include "Converter/ConverterModel.h"
#include "UI/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {

ListFooter::ListFooter(ConverterModel& model, QWidget* parent)
    : QWidget(parent), model_(model), count_(new QLabel(this)), formats_(new QLabel(this)), note_(new QLabel(this)) {
    setFixedHeight(footerHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    for (QLabel* label : {count_, formats_, note_}) {
        label->setFont(Theme::font(11.5));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
    }
    for (QLabel* label : {formats_, note_}) Theme::useSecondaryText(label);
    // The format counts give way first; the note and the count stay whole.
    formats_->setMinimumWidth(0);
    // Ignored makes the layout disregard the text's own width. In a footer 400 wide, margins and
    // spacing take 24 + 20; with a count of 120 and a note of 100, the formats get 136.
    formats_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(count_);
    row->addWidget(formats_, 1);
    row->addWidget(note_);
    for (auto signal : {&ConverterModel::rowsChanged, &ConverterModel::totalBytesChanged,
                        &ConverterModel::formatCountsChanged, &ConverterModel::skippedCountChanged,
                        &ConverterModel::truncatedChanged})
        connect(&model_, signal, this, &ListFooter::refresh);
    refresh();
}

void ListFooter::refresh() {
    const bool empty = model_.rows().empty();
    count_->setText(ConverterTexts::footerCount(qsizetype(model_.rows().size()), model_.totalBytes()));
    // "No images" is secondary; the count of a list is primary.
    count_->setForegroundRole(empty ? QPalette::PlaceholderText : QPalette::WindowText);
    formats_->setText(empty ? QString() : ConverterTexts::footerFormats(model_.formatCounts()));
    formats_->setVisible(!empty);
    // No value means there is nothing to note, and the label is hidden so that it takes no width.
    const auto note = ConverterTexts::footerNote(model_.skippedCount(), model_.truncated());
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

SummaryText::SummaryText(QWidget* parent) : QWidget(parent), counts_(new QLabel(this)), savings_(new QLabel(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    counts_->setFont(Theme::font(TextStyle::body));
    savings_->setFont(Theme::font(TextStyle::caption));
    Theme::useSecondaryText(savings_);
    for (QLabel* label : {counts_, savings_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(label, 0, Qt::AlignRight);
    }
}

// value() gives an empty string past the end, so a list of none or one is fine. The second label
// shows only when there is a second line; further lines are ignored.
void SummaryText::setLines(const QStringList& lines) {
    counts_->setText(lines.value(0));
    savings_->setText(lines.value(1));
    savings_->setVisible(lines.size() > 1);
}

} // namespace tavrelo::app
