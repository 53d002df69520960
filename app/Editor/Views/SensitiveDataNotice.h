#pragma once
// The banner telling what a redaction covered: the model's notice verbatim,
// wrapped within 520 pixels, with a close button. The root view shows it while
// the model holds a notice and hides it when the notice is cleared; this
// widget keeps the text it last showed, so it can fade out with it.
//
// Each show announces the text to assistive technologies once (Qt has no
// announcement request: an Alert event of this widget, named with the text).
// The notice clears itself `lifetime` after it was shown unless the model
// holds another text by then; a new text gets a lifetime of its own. A hide
// that the application makes (the window closing, the root view taking the
// banner away) runs that check at once, so a banner torn down while its
// notice is current leaves the notice cleared.

#include "UI/Kit/FloatingPanelFrame.h"

#include <QTimer>

#include <chrono>
#include <functional>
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

    /// Tells assistive technologies what the banner says.
    using Announce = std::function<void(QWidget& banner)>;
    /// Posts an Alert event of the banner, whose accessible name is its text.
    static void postAlert(QWidget& banner);

    SensitiveDataNotice(EditorModel& model, QWidget* parent = nullptr,
                        std::chrono::milliseconds lifetime = defaultLifetime, Announce announce = postAlert);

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
    Announce announce_;
    QLabel* label_;
    IconButton* close_;
    QTimer lifetime_;
    /// The notice the timer runs for; none once the model cleared it.
    std::optional<QString> current_;
};

} // namespace tavrelo::app
