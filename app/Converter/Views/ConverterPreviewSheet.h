#pragma once
// The outcome of one trial conversion over the converter window: the
// original and the converted image side by side on a checkerboard, their
// byte sizes, the output's pixel size, the size change and any warnings.
// Nothing is written. A window-modal dialog, 820 × 560; Close (or Return, or
// Escape) ends it, and the window then clears the model's preview.

#include "Converter/ConverterModel.h"

#include <QDialog>

#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tavrelo::app {

class PillButton;

/// The checkerboard behind both images: squares of 10 at the grey's 0.18,
/// the top-left one filled, every other one empty.
class CheckerboardBackground : public QWidget {
    Q_OBJECT
public:
    static constexpr int square = 10;
    explicit CheckerboardBackground(QWidget* parent = nullptr);
    /// The image shown over the checkerboard, scaled to fit; none: the checkerboard alone.
    void setImage(std::optional<QImage> image);
    /// The filled squares of a canvas of `size`, as (row, column), row by row.
    static std::vector<std::pair<int, int>> checkerSquares(QSizeF size);
    static void paintCheckerboard(class QPainter& painter, QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> image_;
};

class ConverterPreviewSheet : public QDialog {
    Q_OBJECT
public:
    explicit ConverterPreviewSheet(ConverterModel::Preview preview, QWidget* parent = nullptr);

    /// Shows another preview in the same dialog.
    void setPreview(ConverterModel::Preview preview);
    const ConverterModel::Preview& preview() const { return preview_; }

    /// "1920×1080 px": both sides cut to whole numbers (0 for one that is not a number or negative).
    static QString dimensions(QSizeF size);

    QLabel* headerLabel() const { return header_; }
    QLabel* originalTitle() const { return originalTitle_; }
    QLabel* resultTitle() const { return resultTitle_; }
    QLabel* originalDetail() const { return originalDetail_; }
    QLabel* resultDetail() const { return resultDetail_; }
    CheckerboardBackground* originalPane() const { return originalImage_; }
    CheckerboardBackground* resultPane() const { return resultImage_; }
    QList<QLabel*> warningLabels() const { return warningLabels_; }
    PillButton* closeButton() const { return close_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();

    ConverterModel::Preview preview_;
    QLabel* header_;
    QLabel* originalTitle_;
    QLabel* resultTitle_;
    QLabel* originalDetail_;
    QLabel* resultDetail_;
    CheckerboardBackground* originalImage_;
    CheckerboardBackground* resultImage_;
    QVBoxLayout* warnings_;
    QList<QLabel*> warningLabels_;
    PillButton* close_;
};

} // namespace tavrelo::app
