/*
 * Shows one recognition result in a dialog whose body is fixed at construction: an empty state, or
 * an editable text area with a Copy button. text_ and copy_ stay null in the empty case, so code
 * that calls into them tests them first. A plain Return reaches copy() by two paths, the event
 * filter when the text area has focus and keyPressEvent otherwise. copy() ends in refresh(), which
 * decides whether the copied mark shows. Closing by button or Escape runs through QDialog's
 * finished signal, where the model is told to drop the presentation.
 */
#include "Editor/Views/RecognizedTextSheet.h"

#include "Editor/EditorModel.h"
#include "Platform/Clipboard.h"
#include "UI/Kit/EmptyState.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

constexpr int margin = 18;
constexpr int textPadding = 8;
constexpr qreal textRadius = 8;

// Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
bool isReturn(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

/// The text area's rounded canvas-coloured ground.
class TextGround final : public QWidget {
public:
    explicit TextGround(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The corners outside this path stay unpainted and show the sheet's panel colour.
        shape.addRoundedRect(QRectF(rect()), textRadius, textRadius);
        painter.fillPath(shape, Theme::color(ThemeColor::canvas));
    }
};

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    return l;
}

} // namespace

RecognizedTextSheet::RecognizedTextSheet(EditorModel& model, QWidget* parent)
    : QDialog(parent), model_(model), result_(model.recognizedText().value_or(TextRecognitionPresentation{})) {
    setWindowTitle(tr("Recognized Text"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolView(
        QStringLiteral("text.viewfinder"), 16, [] { return Theme::accent(); }, this));
    header->addWidget(label(tr("Recognized Text"), Theme::font(TextStyle::headline), this));
    header->addStretch(1);
    copied_ = new QWidget(this);
    auto* copiedRow = new QHBoxLayout(copied_);
    copiedRow->setContentsMargins(0, 0, 0, 0);
    copiedRow->setSpacing(4);
    // The cast cuts the fraction before the pixel is added: a caption size of 11.5 gives a
    // 12-pixel symbol.
    const int caption = int(Theme::pixelSize(TextStyle::caption)) + 1;
    copiedRow->addWidget(new SymbolView(
        QStringLiteral("checkmark.circle.fill"), caption, [] { return Theme::green(); }, copied_));
    QLabel* copiedText = label(tr("Copied to clipboard"), Theme::font(TextStyle::caption), copied_);
    QPalette green = copiedText->palette();
    green.setColor(QPalette::WindowText, Theme::green());
    copiedText->setPalette(green);
    copiedRow->addWidget(copiedText);
    header->addWidget(copied_);
    column->addLayout(header);

    // The body follows the result as it came, never the edited text.
    if (result_.text.isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("text.magnifyingglass"), tr("No text found"),
                                     tr("Try selecting a larger area that contains the text."), this);
        empty->setMinimumHeight(180);
        column->addWidget(empty);
    } else {
        auto* ground = new TextGround(this);
        auto* inset = new QVBoxLayout(ground);
        inset->setContentsMargins(textPadding, textPadding, textPadding, textPadding);
        text_ = new QPlainTextEdit(result_.text, ground);
        text_->setFont(Theme::font(TextStyle::body));
        text_->setFrameShape(QFrame::NoFrame);
        // Both the viewport's own fill and the style sheet's background have to be off, or a
        // square ground would cover the rounded one painted by TextGround.
        text_->viewport()->setAutoFillBackground(false);
        text_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        text_->setAccessibleName(tr("Recognized Text"));
        text_->installEventFilter(this);
        inset->addWidget(text_);
        ground->setMinimumHeight(220);
        column->addWidget(ground);
        QLabel* note = label(Wording::text("Recognized on this Mac; nothing is uploaded. You can correct the text "
                                           "before copying it again."),
                             Theme::font(TextStyle::caption), this);
        note->setWordWrap(true);
        Theme::useSecondaryText(note);
        column->addWidget(note);
    }

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    close_ = new PillButton(tr("Close"), {}, false, this);
    // reject() ends in finished, just as Escape does, so the clearing connected below covers this
    // button too.
    connect(close_, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(close_);
    if (!result_.text.isEmpty()) {
        copy_ = new PillButton(tr("Copy"), {}, true, this);
        connect(copy_, &QAbstractButton::clicked, this, &RecognizedTextSheet::copy);
        footer->addWidget(copy_);
    }
    column->addLayout(footer);

    // However it closes, the presentation it was made for is done.
    connect(this, &QDialog::finished, this, [this] {
        // The id test protects a newer result: if the model moved on to another presentation while
        // this sheet was open, closing leaves that one in place.
        if (const auto& shown = model_.recognizedText(); shown && shown->id == result_.id) model_.clearRecognizedText();
    });
    if (text_) text_->setFocus();
    refresh();
}

void RecognizedTextSheet::refresh() {
    // Shown from the start when the result arrived already copied; after a copy from here it
    // stays, even if the text is edited again.
    copied_->setVisible(result_.copied || copiedAgain_);
}

void RecognizedTextSheet::copy() {
    // Reads the text as edited, not result_.text. Called without a text area, it puts an empty
    // string on the clipboard.
    model_.clipboard().setText(text_ ? text_->toPlainText() : QString());
    copiedAgain_ = true;
    refresh();
}

bool RecognizedTextSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isReturn(*key)) {
            if (key->modifiers() & Qt::ShiftModifier) {
                // Inserted by hand because the press is swallowed below; a selection is replaced,
                // as it would be by typing.
                text_->insertPlainText(QStringLiteral("\n"));
            } else {
                copy();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RecognizedTextSheet::keyPressEvent(QKeyEvent* event) {
    // The default button: Copy, when there is one.
    if (isReturn(*event) && !(event->modifiers() & Qt::ShiftModifier)) {
        // A plain Return is consumed even when there is no Copy button, so QDialog's own
        // default-button handling does not see it.
        if (copy_) copy();
        event->accept();
        return;
    }
    // Escape ends up here, and QDialog turns it into reject().
    QDialog::keyPressEvent(event);
}

void RecognizedTextSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::panel));
}

} // namespace tavrelo::app
