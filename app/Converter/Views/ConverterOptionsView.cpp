/*
 * Builds the settings form once and then keeps it in step with the model, which holds the real
 * values. A control's change goes through edit, which copies the settings, alters one field and
 * hands the copy back; refresh redraws the whole form when the model signals. Since refresh sets
 * the same widgets that report edits, it blocks the signals of the slider and the switches, while
 * combo boxes and text fields use signals that programmatic changes do not raise. Rows that do not
 * apply to the current choice are hidden, and the form is disabled while a batch runs.
 */
#include "Converter/Views/ConverterOptionsView.h"

#include "Converter/ConverterModel.h"
#include "UI/ColorPanelBridge.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/HoverButton.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/SegmentedControl.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/SwitchButton.h"
#include "UI/StableDigits.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrelo::app {

namespace {

/// The background colour's swatch: a rounded well of the colour.
class ColorSwatch : public HoverButton {
public:
    explicit ColorSwatch(QWidget* parent) : HoverButton(parent) {
        setFixedSize(44, 24);
        setFocusPolicy(Qt::TabFocus);
    }
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        // The half-pixel inset puts the 1-pixel border on whole pixels: 44 by 24 becomes 43 by 23,
        // starting at 0.5.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.setBrush(Theme::color(isHovered() ? ThemeColor::raised : ThemeColor::panel));
        painter.drawRoundedRect(outer, 6, 6);
        painter.setPen(QPen(Theme::color(ThemeColor::border), 1));
        painter.setBrush(color_);
        painter.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 3, 3);
    }

private:
    QColor color_ = Qt::white;
};

QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(12, QFont::DemiBold));
    Theme::useSecondaryText(label);
    return label;
}

/// A row of a label at the leading side and a control at the trailing one.
/// The label names the control for assistive technologies (as its buddy, so
/// a label whose text changes names it anew).
QWidget* labelledRow(const QString& text, QWidget* control, QWidget* parent, QLabel** labelOut = nullptr) {
    // Label and control share one row widget so that refresh can hide both with one call; the
    // caller still has to add the row to a layout.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new QLabel(text, row);
    label->setFont(Theme::font(TextStyle::body));
    layout->addWidget(label);
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control);
    label->setBuddy(control);
    if (labelOut) *labelOut = label;
    return row;
}

QLineEdit* numberField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(90);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QLocale numberLocale() {
    QLocale locale;
    // Without grouping a field shows 1920 rather than 1,920, which is easier to edit digit by
    // digit.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

std::optional<std::int64_t> parsedNumber(const QString& text) {
    bool ok = false;
    // The locale's group separators are accepted here, so a pasted 1,920 reads as 1920 in US
    // English. Empty text, words and numbers beyond 64 bits give nullopt; zero and negative
    // numbers pass, as no range is checked.
    const qlonglong value = QLocale().toLongLong(text, &ok);
    if (!ok) return std::nullopt;
    return std::int64_t(value);
}

} // namespace

int ConverterOptionsView::qualityStep(double quality) {
    // NaN and infinity cannot be rounded to a step, so they go to the top position first. For
    // finite values a step is a twentieth: 0.85 gives 17, 0 is raised to 1, and 1.2 gives 24,
    // which is lowered to 20.
    if (!std::isfinite(quality)) return 20;
    return std::clamp(qRound(quality * 20), 1, 20);
}

// The handlers set up here use the model for as long as the view lives, so the model must outlive
// it. previewTarget may be empty.
ConverterOptionsView::ConverterOptionsView(ConverterModel& model, ColorPanelBridge& colorPanel,
                                           std::function<std::optional<Uuid>()> previewTarget, QWidget* parent)
    : QScrollArea(parent), model_(model), colorPanel_(colorPanel), previewTarget_(std::move(previewTarget)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QString());

    // The form has no parent until setWidget, near the end, hands it to the scroll area, which
    // then owns it.
    form_ = new QWidget;
    form_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(form_);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);

    // Output format.
    column->addWidget(sectionTitle(Wording::text("Output format"), form_));
    // A segment's index is its position in availableFormats. The titles are made once, but the
    // handler and refresh ask for the list again, so its order must stay as it was at
    // construction.
    QStringList titles;
    for (ImageFormat f : model_.availableFormats()) titles << ConverterModel::formatLabel(f);
    format_ = new SegmentedControl(titles, form_);
    format_->setAccessibleName(Wording::text("Format"));
    connect(format_, &SegmentedControl::selectionChanged, this, [this](int index) {
        const auto formats = model_.availableFormats();
        if (index < 0 || index >= int(formats.size())) return;
        edit([&](ConverterSettings& s) { s.format = formats[std::size_t(index)]; });
    });
    column->addWidget(format_);
    lossless_ = new SwitchButton(form_);
    connect(lossless_, &QAbstractButton::toggled, this,
            [this](bool on) { edit([&](ConverterSettings& s) { s.lossless = on; }); });
    losslessRow_ = labelledRow(Wording::text("Lossless"), lossless_, form_);
    column->addWidget(losslessRow_);
    quality_ = new QSlider(Qt::Horizontal, form_);
    // Setting the range moves the slider from its initial 0 to 1 and raises valueChanged. The
    // handler is connected after this, or building the form would overwrite the stored quality.
    quality_->setRange(1, 20);
    quality_->setSingleStep(1);
    quality_->setPageStep(1);
    quality_->setFixedWidth(150);
    connect(quality_, &QSlider::valueChanged, this,
            [this](int step) { edit([&](ConverterSettings& s) { s.quality = qualityForStep(step); }); });
    qualityRow_ = labelledRow(QString(), quality_, form_, &qualityLabel_);
    // "Quality 5" to "Quality 100" keep one width, so the slider stays put.
    qualityLabel_->setMinimumWidth(stableDigitWidth(QFontMetrics(qualityLabel_->font()),
                                                    Wording::text("Quality %lld", {qint64(100)})));
    column->addWidget(qualityRow_);
    pngNote_ = captionLabel(Wording::text("PNG is lossless and keeps transparency; there is no quality setting."), form_);
    column->addWidget(pngNote_);
    auto* swatch = new ColorSwatch(form_);
    // ColorSwatch is local to this source file, so the member holds a base pointer. refresh casts
    // it back, which is valid as long as a ColorSwatch is what gets stored here.
    swatch_ = swatch;
    swatch_->setAccessibleName(Wording::text("Background for transparent areas"));
    connect(swatch_, &QAbstractButton::clicked, this, [this] {
        // The panel can report a colour after this handler has returned, when the view may be
        // gone; the QPointer is null by then, where a captured this would dangle.
        colorPanel_.show(
            model_.settings().background,
            [self = QPointer<ConverterOptionsView>(this)](RGBAColor color) {
                // The form is inert while a batch runs; so is its panel.
                if (!self || self->model_.isRunning()) return;
                self->edit([&](ConverterSettings& s) { s.background = color; });
            },
            window());
    });
    backgroundRow_ = labelledRow(Wording::text("Background for transparent areas"), swatch_, form_);
    column->addWidget(backgroundRow_);
    webpNote_ = captionLabel(Wording::text("Transparency is kept. WebP files are written in sRGB without metadata."), form_);
    column->addWidget(webpNote_);

    // Size.
    column->addSpacing(6);
    column->addWidget(sectionTitle(Wording::text("Size"), form_));
    resize_ = new QComboBox(form_);
    const std::pair<const char*, ResizeKind> kinds[] = {{"Original size", ResizeKind::original},
                                                        {"Maximum width", ResizeKind::maxWidth},
                                                        {"Maximum height", ResizeKind::maxHeight},
                                                        {"Fit inside", ResizeKind::fit}};
    // The kind travels as an int in the item data, so the handler and the findData lookup in
    // refresh do not depend on the order of the entries.
    for (const auto& [title, kind] : kinds) resize_->addItem(Wording::text(title), int(kind));
    // activated is raised by the user's choice and not by setCurrentIndex, so refresh can set the
    // box without blocking signals.
    connect(resize_, &QComboBox::activated, this, [this](int index) {
        const auto kind = ResizeKind(resize_->itemData(index).toInt());
        edit([&](ConverterSettings& s) { s.resizeKind = kind; });
    });
    column->addWidget(labelledRow(Wording::text("Resize"), resize_, form_));
    width_ = numberField(form_);
    height_ = numberField(form_);
    widthRow_ = labelledRow(Wording::text("Width (px)"), width_, form_);
    heightRow_ = labelledRow(Wording::text("Height (px)"), height_, form_);
    for (QLineEdit* field : {width_, height_}) {
        const bool isWidth = field == width_;
        // Stored on every edit that reads as a whole number: Return converts
        // before editing ends, and must convert with what was typed.
        connect(field, &QLineEdit::textEdited, this, [this, isWidth](const QString& text) {
            const auto value = parsedNumber(text);
            // Text that is no number leaves the stored size alone: clearing a field that held 1920
            // keeps 1920 in the settings, and the editingFinished handler below puts it back in
            // the field.
            if (!value) return;
            edit([&](ConverterSettings& s) { (isWidth ? s.resizeWidth : s.resizeHeight) = *value; });
        });
        connect(field, &QLineEdit::editingFinished, this, [this, field, isWidth] {
            showNumber(field, isWidth ? model_.settings().resizeWidth : model_.settings().resizeHeight);
        });
    }
    column->addWidget(widthRow_);
    column->addWidget(heightRow_);
    upscale_ = new SwitchButton(form_);
    connect(upscale_, &QAbstractButton::toggled, this,
            [this](bool on) { edit([&](ConverterSettings& s) { s.allowUpscaling = on; }); });
    upscaleRow_ = labelledRow(Wording::text("Enlarge smaller images"), upscale_, form_);
    column->addWidget(upscaleRow_);

    // Metadata.
    column->addSpacing(6);
    column->addWidget(sectionTitle(Wording::text("Metadata"), form_));
    strip_ = new SwitchButton(form_);
    connect(strip_, &QAbstractButton::toggled, this,
            [this](bool on) { edit([&](ConverterSettings& s) { s.stripMetadata = on; }); });
    column->addWidget(labelledRow(Wording::text("Remove metadata (EXIF, GPS)"), strip_, form_));
    column->addWidget(captionLabel(Wording::text("The visual orientation is always kept."), form_));

    // Destination.
    column->addSpacing(6);
    column->addWidget(sectionTitle(Wording::text("Destination"), form_));
    destination_ = new QComboBox(form_);
    // refresh selects these two entries by position, 0 and 1, so their order matters there, while
    // the handler reads the attached bool.
    destination_->addItem(Wording::text("Next to the originals"), false);
    destination_->addItem(Wording::text("Chosen folder"), true);
    connect(destination_, &QComboBox::activated, this, [this](int index) {
        const bool chosen = destination_->itemData(index).toBool();
        edit([&](ConverterSettings& s) { s.useOutputFolder = chosen; });
    });
    column->addWidget(labelledRow(Wording::text("Save to"), destination_, form_));
    folderRow_ = new QWidget(form_);
    auto* folderLayout = new QHBoxLayout(folderRow_);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folder_ = new ElidedLabel(QString(), folderRow_);
    folder_->setFont(Theme::font(TextStyle::body));
    // Ignoring the label's width hint keeps a long path from widening the form, which could not be
    // scrolled sideways.
    folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chooseFolder_ = new QPushButton(Wording::text("Choose…"), folderRow_);
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { (void)model_.chooseOutputFolder(window()); });
    folderLayout->addWidget(folder_, 1);
    folderLayout->addWidget(chooseFolder_);
    column->addWidget(folderRow_);
    structure_ = new SwitchButton(form_);
    connect(structure_, &QAbstractButton::toggled, this,
            [this](bool on) { edit([&](ConverterSettings& s) { s.preserveFolderStructure = on; }); });
    structureRow_ = labelledRow(Wording::text("Keep subfolder structure"), structure_, form_);
    column->addWidget(structureRow_);
    suffix_ = new QLineEdit(form_);
    suffix_->setFixedWidth(140);
    // The placeholder is the example suffix itself, not a translated text.
    suffix_->setPlaceholderText(QStringLiteral("-converted"));
    connect(suffix_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edit([&](ConverterSettings& s) { s.suffix = Text::fromQString(text); });
    });
    column->addWidget(labelledRow(Wording::text("Name suffix"), suffix_, form_));
    column->addWidget(captionLabel(Wording::text("Existing files are never overwritten: a -1, -2… suffix is added."), form_));

    // The trial conversion.
    column->addSpacing(6);
    preview_ = new QPushButton(Wording::text("Preview Result…"), form_);
    previewSpinner_ = new Spinner(preview_);
    previewSpinner_->hide();
    connect(preview_, &QPushButton::clicked, this, [this] {
        // The target is asked for at the click, so it reflects the state at that moment; without a
        // callback the model gets nullopt.
        model_.makePreview(previewTarget_ ? previewTarget_() : std::nullopt);
    });
    column->addWidget(preview_, 0, Qt::AlignLeft);
    column->addStretch(1);
    setWidget(form_);
    // QScrollArea fills its widget; the panel's colour shows through instead.
    form_->setAutoFillBackground(false);

    // The four signals lead to the same full refresh, which reads everything anew and so does not
    // depend on which of them came or in what order.
    for (auto signal : {&ConverterModel::settingsChanged, &ConverterModel::rowsChanged,
                        &ConverterModel::isRunningChanged, &ConverterModel::isPreparingPreviewChanged})
        connect(&model_, signal, this, &ConverterOptionsView::refresh);
    refresh();
}

void ConverterOptionsView::edit(const std::function<void(ConverterSettings&)>& change) {
    // Changing a copy hands the model one complete record in which the other fields keep their
    // values. No widget is touched here; the form follows when the model signals.
    ConverterSettings settings = model_.settings();
    change(settings);
    model_.setSettings(std::move(settings));
}

void ConverterOptionsView::showNumber(QLineEdit* field, std::int64_t value) {
    const QString shown = numberLocale().toString(qlonglong(value));
    // While the user types, a text that already reads as the stored value stays as typed.
    if (field->hasFocus() && parsedNumber(field->text()) == value) return;
    // setText moves the cursor to the end and clears the undo history, so an equal text is left
    // alone. A focused field may keep 007 for a stored 7, but text that reads as another number,
    // or as none, is replaced.
    if (field->text() != shown) field->setText(shown);
}

void ConverterOptionsView::refresh() {
    const ConverterSettings& s = model_.settings();
    form_->setEnabled(!model_.isRunning());

    const auto formats = model_.availableFormats();
    const auto found = std::find(formats.begin(), formats.end(), s.format);
    // A stored format that is not available leaves no segment selected, and the setting itself
    // stays as it is.
    format_->setSelectedIndex(found == formats.end() ? std::nullopt
                                                     : std::optional<int>(int(found - formats.begin())));
    const bool webp = s.format == ImageFormat::webp;
    losslessRow_->setVisible(webp);
    // The lossless flag counts for WebP alone, so one left on from an earlier choice does not hide
    // the slider for another format that supports quality.
    qualityRow_->setVisible(supportsQuality(s.format) && !(webp && s.lossless));
    pngNote_->setVisible(s.format == ImageFormat::png);
    backgroundRow_->setVisible(s.format == ImageFormat::jpeg);
    webpNote_->setVisible(webp);
    {
        // The slider has 20 positions, so a stored 0.87 is shown at step 17. Unblocked, setValue
        // could raise valueChanged and the handler would replace 0.87 with that step's quality.
        // The label below reads the stored value and shows 87.
        const QSignalBlocker block(quality_);
        quality_->setValue(qualityStep(s.quality));
    }
    qualityLabel_->setText(Wording::text("Quality %lld", {qint64(std::llround(s.quality * 100))}));
    static_cast<ColorSwatch*>(swatch_)->setColor(
        QColor::fromRgbF(float(s.background.red), float(s.background.green), float(s.background.blue)));

    // setChecked raises toggled when the state changes; unblocked, loading a switch would call
    // edit and write settings back in the middle of this refresh.
    for (QAbstractButton* toggle : {lossless_, upscale_, strip_, structure_}) toggle->blockSignals(true);
    lossless_->setChecked(s.lossless);
    upscale_->setChecked(s.allowUpscaling);
    strip_->setChecked(s.stripMetadata);
    structure_->setChecked(s.preserveFolderStructure);
    for (QAbstractButton* toggle : {lossless_, upscale_, strip_, structure_}) toggle->blockSignals(false);

    resize_->setCurrentIndex(resize_->findData(int(s.resizeKind)));
    widthRow_->setVisible(s.resizeKind == ResizeKind::maxWidth || s.resizeKind == ResizeKind::fit);
    heightRow_->setVisible(s.resizeKind == ResizeKind::maxHeight || s.resizeKind == ResizeKind::fit);
    upscaleRow_->setVisible(s.resizeKind != ResizeKind::original);
    showNumber(width_, s.resizeWidth);
    showNumber(height_, s.resizeHeight);

    destination_->setCurrentIndex(s.useOutputFolder ? 1 : 0);
    folderRow_->setVisible(s.useOutputFolder);
    structureRow_->setVisible(s.useOutputFolder);
    const auto folder = model_.outputFolderURL();
    folder_->setText(folder ? QString::fromStdString(*folder) : QStringLiteral("—"));
    folder_->setForegroundRole(folder ? QPalette::WindowText : QPalette::PlaceholderText);
    // Unlike the number fields, a focused suffix field is left alone altogether, so a refresh set
    // off by a keystroke cannot move the cursor.
    if (!suffix_->hasFocus() && suffix_->text() != s.suffix.toQString()) suffix_->setText(s.suffix.toQString());

    const bool preparing = model_.isPreparingPreview();
    preview_->setEnabled(!model_.rows().empty() && !preparing);
    preview_->setText(preparing ? QString() : Wording::text("Preview Result…"));
    if (preparing) {
        // The spinner is in no layout and is centred by hand: 16 wide in a button 120 wide, it
        // lands at 52.
        previewSpinner_->move((preview_->width() - previewSpinner_->width()) / 2,
                              (preview_->height() - previewSpinner_->height()) / 2);
        // The button still has its old width here, since the layout reacts to the emptied text
        // later; taking that width as the minimum keeps the button from shrinking around the
        // spinner.
        preview_->setMinimumWidth(preview_->width());
    }
    previewSpinner_->setVisible(preparing);
}

} // namespace tavrelo::app
