#pragma once
// A rule between the parts of a panel: one pixel across the widget's width,
// in the middle of its height. By default one pixel high in the theme's
// border colour (the panels of onboarding); the settings pages draw theirs in
// the palette's mid colour within three pixels, the height of a frame line.

#include <QWidget>

#include <optional>

namespace tavrelo::app {

class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent = nullptr);
    /// In the palette's `role`, centred in `height` pixels.
    Hairline(QPalette::ColorRole role, int height, QWidget* parent = nullptr);

    /// The settings pages' rule: the palette's mid colour within three pixels.
    static Hairline* settingsRule(QWidget* parent);

    QSize sizeHint() const override { return {1, height_}; }
    QSize minimumSizeHint() const override { return {0, height_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// Unset: the theme's border colour.
    std::optional<QPalette::ColorRole> role_;
    int height_;
};

} // namespace tavrelo::app
