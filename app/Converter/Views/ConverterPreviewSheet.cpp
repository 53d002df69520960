/*
 * Draws images over a checkerboard and shows one preview value in a dialog with two such panes.
 * The dialog's constructor builds the fixed widgets once and ends with fill(), and setPreview()
 * replaces the stored value and calls fill() again, so fill() is where the value reaches the
 * labels and panes. Only the warning rows are built anew on each fill. Each pane keeps its own
 * image and repaints itself when fill() hands it another.
 */
#include "Converter/Views/ConverterPreviewSheet.h"

#include "UI/Formatters.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tavrelo::app {

namespace {

/// A side cut toward zero; 0 for one that is no number, negative or too large.
qint64 wholePixels(qreal side) {
    // The finiteness test drops NaN and infinities, and the upper bound keeps the cast below
    // within qint64, where an out-of-range value would be undefined. So 1919.9 gives 1919, while
    // 0.5 and -3 both give 0.
    if (!std::isfinite(side) || side <= 0 || side >= 9.0e15) return 0;
    return qint64(std::trunc(side));
}

QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(Theme::font(TextStyle::caption));
    label->setTextFormat(Qt::PlainText);
    Theme::useSecondaryText(label);
    return label;
}

} // namespace

CheckerboardBackground::CheckerboardBackground(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(40, 40);
}

// An empty optional and a null QImage look the same on screen, because paintEvent() tests for
// both. update() only schedules the repaint, so several changes in a row can end in one paint.
void CheckerboardBackground::setImage(std::optional<QImage> image) {
    image_ = std::move(image);
    update();
}

std::vector<std::pair<int, int>> CheckerboardBackground::checkerSquares(QSizeF size) {
    std::vector<std::pair<int, int>> out;
    const qint64 width = wholePixels(size.width());
    const qint64 height = wholePixels(size.height());
    if (width <= 0 || height <= 0) return out;
    // The extra row and column cover the remainder: a height of 95 gives 9 + 1 = 10 rows, the last
    // one half outside. At an exact multiple such as 100 the eleventh row starts on the edge, and
    // the clip in paintEvent() hides it.
    const int rows = int(height / square) + 1;
    const int columns = int(width / square) + 1;
    // An even sum of row and column makes the fill alternate along both axes. For 25 × 15 there
    // are 2 rows and 3 columns, which gives (0,0), (0,2) and (1,1).
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if ((r + c) % 2 == 0) out.emplace_back(r, c);
    return out;
}

void CheckerboardBackground::paintCheckerboard(QPainter& painter, QSizeF size) {
    QColor fill = Theme::grey();
    fill.setAlphaF(0.18f);
    // The pairs are (row, column), so the second member gives x and the first gives y.
    for (const auto& [r, c] : checkerSquares(size)) painter.fillRect(QRectF(c * square, r * square, square, square), fill);
}

void CheckerboardBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip is set before anything is drawn, so it rounds the corners of the image as well as
    // those of the checkerboard.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    painter.setClipPath(clip);
    paintCheckerboard(painter, size());
    if (image_ && !image_->isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaling keeps the proportions and also enlarges small images. A 400 × 200 image in a 300
        // × 300 pane becomes 300 × 150 and is centred with 75 above and below, where the
        // checkerboard stays visible.
        const QSizeF fitted = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, *image_);
    }
}

ConverterPreviewSheet::ConverterPreviewSheet(ConverterModel::Preview preview, QWidget* parent)
    : QDialog(parent), preview_(std::move(preview)) {
    setWindowModality(Qt::WindowModal);
    setFixedSize(820, 560);
    setAutoFillBackground(true);
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
    setPalette(canvas);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    header_ = new QLabel(this);
    header_->setFont(Theme::font(TextStyle::headline));
    header_->setTextFormat(Qt::PlainText);
    column->addWidget(header_);

    auto* panes = new QHBoxLayout;
    panes->setSpacing(16);
    // The parameters are references to the member pointers, so each call creates three widgets and
    // stores them in the members passed in. Equal stretch in the outer row lets the two panes
    // share the width.
    auto pane = [this, panes](QLabel*& title, CheckerboardBackground*& image, QLabel*& detail) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        title = new QLabel(this);
        title->setFont(Theme::font(Theme::pixelSize(TextStyle::subheadline), QFont::Bold));
        title->setTextFormat(Qt::PlainText);
        image = new CheckerboardBackground(this);
        detail = captionLabel(this);
        box->addWidget(title);
        box->addWidget(image, 1);
        box->addWidget(detail);
        panes->addLayout(box, 1);
    };
    pane(originalTitle_, originalImage_, originalDetail_);
    pane(resultTitle_, resultImage_, resultDetail_);
    column->addLayout(panes, 1);

    warnings_ = new QVBoxLayout;
    warnings_->setSpacing(4);
    column->addLayout(warnings_);
    auto* nothingWritten = captionLabel(this);
    nothingWritten->setText(Wording::text("Nothing has been written yet."));
    column->addWidget(nothingWritten);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    close_ = new PillButton(Wording::text("Close"), {}, true, this);
    close_->setFocusPolicy(Qt::TabFocus);
    connect(close_, &PillButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close_);
    column->addLayout(buttons);
    // This has to come last, since fill() uses the labels, the panes and the warnings layout
    // created above.
    fill();
}

void ConverterPreviewSheet::setPreview(ConverterModel::Preview preview) {
    preview_ = std::move(preview);
    fill();
}

void ConverterPreviewSheet::fill() {
    const QLocale locale;
    header_->setText(preview_.fileName);
    setWindowTitle(preview_.fileName);
    originalTitle_->setText(Wording::text("Original"));
    originalImage_->setImage(preview_.original);
    originalDetail_->setText(Formatters::byteCount(preview_.originalBytes, locale));
    resultTitle_->setText(ConverterModel::formatLabel(preview_.format));
    resultImage_->setImage(preview_.result);
    resultDetail_->setText(Wording::text("%@ · %@ · %@", {Formatters::byteCount(preview_.resultBytes, locale),
                                                           dimensions(preview_.resultSize),
                                                           SavingsText::percent(preview_.originalBytes,
                                                                                preview_.resultBytes, locale)}));
    // Each label's parent is the row widget made in the loop below, so deleting that parent takes
    // the symbol and the label with it. deleteLater() puts the deletion off until control returns
    // to the event loop, and clearing the list afterwards keeps warningLabels() from handing out
    // pointers to the old rows.
    for (QLabel* old : std::as_const(warningLabels_)) {
        warnings_->removeWidget(old->parentWidget());
        old->parentWidget()->deleteLater();
    }
    warningLabels_.clear();
    for (ConversionWarning warning : preview_.warnings) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(5);
        line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), 11,
                                       [] { return Theme::secondaryText(); }, row));
        auto* label = captionLabel(row);
        label->setText(ConverterModel::message(warning));
        line->addWidget(label, 1);
        warnings_->addWidget(row);
        warningLabels_ << label;
    }
}

QString ConverterPreviewSheet::dimensions(QSizeF size) {
    return QStringLiteral("%1×%2 px").arg(wholePixels(size.width())).arg(wholePixels(size.height()));
}

// Key_Return is the main key and Key_Enter the one on the keypad, so both are tested. Other keys
// must still reach QDialog, which is what turns Escape into a reject.
void ConverterPreviewSheet::keyPressEvent(QKeyEvent* event) {
    // Close is the default action: Return ends the sheet as Close does (Escape already does).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tavrelo::app
