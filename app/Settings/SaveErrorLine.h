#pragma once
// Coloured texts of the settings. TintedLabel: a label in a theme colour,
// following light and dark. RedCaption: a caption-sized one in the theme's
// red that wraps onto as many lines as its width needs.
// SaveErrorLine: the last failed save of the preferences, verbatim, after a
// warning symbol; shown only while PreferencesModel::lastSaveError is set, so
// a value kept for this run only is never passed off as stored.

#include <QLabel>

#include <functional>

namespace tavrelo {
class PreferencesModel;
}

namespace tavrelo::app {

class TintedLabel : public QLabel {
    Q_OBJECT
public:
    /// `color` is asked at each paint.
    explicit TintedLabel(std::function<QColor()> color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> color_;
};

class RedCaption : public TintedLabel {
    Q_OBJECT
public:
    explicit RedCaption(QWidget* parent = nullptr);
};

class SaveErrorLine : public QWidget {
    Q_OBJECT
public:
    explicit SaveErrorLine(PreferencesModel& model, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    PreferencesModel& model_;
    RedCaption* label_;
};

} // namespace tavrelo::app
