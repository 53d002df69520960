/*
 * Shows the state of the updater and passes the user's choices to it. refresh() builds the whole
 * body from the controller's current values, and three of the controller's signals lead there, so
 * no part is updated by itself. bodyLayout_ stays for the life of the card, while body_, switch_
 * and button_ are replaced with each build. Pointers got from the accessors are therefore good
 * only until the next refresh().
 */
#include "Settings/UpdateSettingsCard.h"

#include "Platform/Updates/UpdateController.h"
#include "UI/Formatters.h"
#include "UI/Kit/Card.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsPage.h"
#include "Settings/TrailingSwitchRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

QLabel* secondary(const QString& text, QWidget* parent, bool caption = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (caption) label->setFont(Theme::font(TextStyle::caption));
    Theme::useSecondaryText(label);
    return label;
}

/// The ready label: the symbol and the text, both in the accent colour.
QWidget* readyLabel(const UpdateState& state, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* symbol = new SymbolView(QStringLiteral("arrow.down.circle.fill"), 14, [] { return Theme::accent(); }, box);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* text = new TintedLabel([] { return Theme::accent(); }, box);
    text->setText(UpdateController::readyText(state));
    text->setWordWrap(true);
    layout->addWidget(text, 1, Qt::AlignVCenter);
    return box;
}

// The second line appears only once there has been a check, so the box holds one or two lines.
QWidget* versionLines(const UpdateController& updates, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = SettingsPage::column(box, 2);
    auto* version = new QLabel(Wording::text("Version %@", {UpdateController::currentVersionText()}), box);
    version->setTextFormat(Qt::PlainText);
    layout->addWidget(version);
    if (const auto checked = updates.lastCheck()) {
        // Unix seconds with a fraction become whole milliseconds: 12.5 seconds gives 12500.
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(qint64(checked->unixSeconds() * 1000.0));
        layout->addWidget(secondary(
            Wording::text("Last checked: %@", {Formatters::abbreviatedDateShortenedTime(time, QLocale())}), box, true));
    }
    return box;
}

} // namespace

QString UpdateSettingsCard::updateHost() { return QStringLiteral(TAVRELO_UPDATE_HOST); }

// The base class is built first, so content() can be used to initialise bodyLayout_.
UpdateSettingsCard::UpdateSettingsCard(UpdateController& updates, QWidget* parent)
    : Card(Wording::text("Updates"), new QWidget, parent), updates_(updates),
      bodyLayout_(SettingsPage::column(content(), 0)) {
    layout()->setAlignment(content(), Qt::Alignment()); // the full width, for the trailing switch
    connect(&updates_, &UpdateController::stateChanged, this, &UpdateSettingsCard::refresh);
    connect(&updates_, &UpdateController::automaticUpdatesEnabledChanged, this, &UpdateSettingsCard::refresh);
    connect(&updates_, &UpdateController::lastCheckChanged, this, &UpdateSettingsCard::refresh);
    refresh();
}

void UpdateSettingsCard::refresh() {
    // Built anew; the old content may be the sender of the signal that got here.
    if (body_) {
        // Taken out and hidden at once, so the old body neither takes up space nor shows beside
        // the new one. Deletion waits for the event loop, because a button or switch inside it may
        // still be emitting the signal being handled.
        bodyLayout_->removeWidget(body_);
        body_->hide();
        body_->deleteLater();
    }
    // Both pointed into the old body. They are cleared before the early return below, which leaves
    // them null while updates are unavailable.
    switch_ = nullptr;
    button_ = nullptr;
    body_ = new QWidget;
    auto* layout = SettingsPage::column(body_, 10);
    // One state serves the whole build, so the label and the button agree on whether an update is
    // ready.
    const UpdateState state = updates_.state();
    if (state.kind() == UpdateState::Kind::unavailable) {
        layout->addWidget(secondary(
            Wording::text("Version %@. Updates aren't available in this build.", {UpdateController::currentVersionText()}),
            body_));
        bodyLayout_->addWidget(body_);
        return;
    }

    switch_ = new TrailingSwitchRow(Wording::text("Download and install updates automatically"), body_);
    // Done before connecting, and setChecked() emits no clicked, so building the card never writes
    // the setting.
    switch_->setChecked(updates_.automaticUpdatesEnabled());
    connect(switch_, &TrailingSwitchRow::clicked, this, [this](bool on) {
        // If this emits a change signal directly, refresh() runs inside the call and replaces
        // switch_. The member is read again afterwards for that reason: it may be the new row, or
        // null if updates have become unavailable.
        updates_.setAutomaticUpdates(on);
        // The controller's flag, whatever it made of the request.
        if (switch_) switch_->setChecked(updates_.automaticUpdatesEnabled());
    });
    layout->addWidget(switch_);

    auto* status = new QWidget(body_);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    const bool ready = state.kind() == UpdateState::Kind::readyToInstall;
    statusLayout->addWidget(ready ? readyLabel(state, status) : versionLines(updates_, status), 1, Qt::AlignVCenter);
    // The layout's own spacing of 8 and these 4 leave 12 between the text and the button.
    statusLayout->addSpacing(12 - 8);
    button_ = ready ? new PillButton(Wording::text("Install and Relaunch"), {}, true, status)
                    : new PillButton(Wording::text("Check Now"), {}, false, status);
    // ready is captured by value, so the button does what its caption says; a change of state
    // builds a new button with a new handler.
    connect(button_, &PillButton::clicked, this, [this, ready] {
        if (ready)
            updates_.install();
        else
            updates_.checkForUpdates(); // nothing while unavailable
    });
    statusLayout->addWidget(button_, 0, Qt::AlignVCenter);
    layout->addWidget(status);

    // The host is joined in between two separately worded pieces, so the spaces at their inner
    // ends are needed.
    layout->addWidget(secondary(Wording::text("Once a day Tavrelo asks ") + updateHost() +
                                    Wording::text(" whether there is a new version. Updates are signed and verified "
                                                  "before they are installed. Nothing about you or your Mac is sent."),
                                body_, true));
    bodyLayout_->addWidget(body_);
}

} // namespace tavrelo::app
