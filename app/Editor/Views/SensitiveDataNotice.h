#pragma once
// The banner telling what a redaction covered: the model's notice verbatim,
// wrapped within 520 pixels, with a close button. The root view shows it while
// the model holds a notice and hides it when the notice is cleared; this
// widget keeps the text it last showed, so it can fade out with it.
//
// Assistive technologies see a notification named with the text: its show is
// what a screen reader reads out, once per show (Qt 6.4's AT-SPI bridge drops
// Alert events, and has no announcement request).
// The notice clears itself `lifetime` after it was shown unless the model
// holds another text by then; a new text gets a lifetime of its own. A hide
// that the application makes (the window closing, the root view taking the
// banner away) runs that check at once, so a banner torn down while its
// notice is current leaves the notice cleared.

#include "UI/Kit/FloatingPanelFrame.h"

#include <QTimer>

#include <chrono>
#include <optional>

class QLabel;

namespace tavrelo::app {

class EditorModel;
class IconButton;

class SensitiveDataNotice : public FloatingPanelFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultLifetime{6000};
    /// The widest the panel grows; longer texts wrap.
    static constexpr int maximumPanelWidth = 520;

    SensitiveDataNotice(EditorModel& model, QWidget* parent = nullptr,
                        std::chrono::milliseconds lifetime = defaultLifetime);

    /// The text shown (also after the model cleared it).
    QString text() const;
    QLabel* label() const { return label_; }
    IconButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Clears the model's notice while it is still the one this banner's timer is for.
    void expire();

    EditorModel& model_;
    QLabel* label_;
    IconButton* close_;
    QTimer lifetime_;
    /// The notice the timer runs for; none once the model cleared it.
    std::optional<QString> current_;
};

} // namespace tavrelo::app
