#pragma once
// The converter's settings form, the window's right-hand column: format and
// quality, resizing, metadata, destination and suffix, and "Preview
// Result…". Every control edits one field of the model's settings record by
// assigning the whole record with that field changed; the form keeps no state
// of its own, and refresh() shows only the rows that apply to the record.
//
// Numbers are shown in the user's locale without group separators and are
// stored on every edit when they read as a whole number (so a Return that
// converts at once sees what was typed); anything else is not stored, and
// the field shows the stored value again when editing ends. The whole form
// is inert while a batch runs.

#include "Foundation/Uuid.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tavrelo::app {

class ColorPanelBridge;
class ConverterModel;
class ElidedLabel;
class SegmentedControl;
class Spinner;

class ConverterOptionsView : public QScrollArea {
    Q_OBJECT
public:
    /// `previewTarget`: the row "Preview Result…" asks for (none: the model's
    /// first); the background's swatch opens `colorPanel`.
    ConverterOptionsView(ConverterModel& model, ColorPanelBridge& colorPanel,
                         std::function<std::optional<Uuid>()> previewTarget, QWidget* parent = nullptr);

    /// The quality slider's step for a quality (1 to 20), and back.
    static int qualityStep(double quality);
    static double qualityForStep(int step) { return step / 20.0; }

    QWidget* form() const { return form_; }
    SegmentedControl* formatControl() const { return format_; }
    QWidget* losslessRow() const { return losslessRow_; }
    QAbstractButton* losslessToggle() const { return lossless_; }
    QWidget* qualityRow() const { return qualityRow_; }
    QLabel* qualityLabel() const { return qualityLabel_; }
    QSlider* qualitySlider() const { return quality_; }
    QLabel* pngNote() const { return pngNote_; }
    QWidget* backgroundRow() const { return backgroundRow_; }
    QAbstractButton* backgroundSwatch() const { return swatch_; }
    QLabel* webpNote() const { return webpNote_; }
    QComboBox* resizeCombo() const { return resize_; }
    QWidget* widthRow() const { return widthRow_; }
    QLineEdit* widthField() const { return width_; }
    QWidget* heightRow() const { return heightRow_; }
    QLineEdit* heightField() const { return height_; }
    QWidget* upscaleRow() const { return upscaleRow_; }
    QAbstractButton* upscaleToggle() const { return upscale_; }
    QAbstractButton* stripToggle() const { return strip_; }
    QComboBox* destinationCombo() const { return destination_; }
    QWidget* folderRow() const { return folderRow_; }
    ElidedLabel* folderLabel() const { return folder_; }
    QPushButton* chooseFolderButton() const { return chooseFolder_; }
    QWidget* structureRow() const { return structureRow_; }
    QAbstractButton* structureToggle() const { return structure_; }
    QLineEdit* suffixField() const { return suffix_; }
    QPushButton* previewButton() const { return preview_; }
    Spinner* previewSpinner() const { return previewSpinner_; }

public Q_SLOTS:
    void refresh();

private:
    /// Assigns the record with one field changed by `change`.
    void edit(const std::function<void(struct ConverterSettings&)>& change);
    void showNumber(QLineEdit* field, std::int64_t value);

    ConverterModel& model_;
    ColorPanelBridge& colorPanel_;
    std::function<std::optional<Uuid>()> previewTarget_;
    QWidget* form_;
    SegmentedControl* format_;
    QWidget* losslessRow_;
    QAbstractButton* lossless_;
    QWidget* qualityRow_;
    QLabel* qualityLabel_;
    QSlider* quality_;
    QLabel* pngNote_;
    QWidget* backgroundRow_;
    QAbstractButton* swatch_;
    QLabel* webpNote_;
    QComboBox* resize_;
    QWidget* widthRow_;
    QLineEdit* width_;
    QWidget* heightRow_;
    QLineEdit* height_;
    QWidget* upscaleRow_;
    QAbstractButton* upscale_;
    QAbstractButton* strip_;
    QComboBox* destination_;
    QWidget* folderRow_;
    ElidedLabel* folder_;
    QPushButton* chooseFolder_;
    QWidget* structureRow_;
    QAbstractButton* structure_;
    QLineEdit* suffix_;
    QPushButton* preview_;
    Spinner* previewSpinner_;
};

} // namespace tavrelo::app
