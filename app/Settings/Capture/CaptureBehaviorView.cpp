/*
 * Joins the compact action picker with the choice of what becomes of the original file. The radio
 * buttons are bound to the handling preference and the folder button calls the controller, but
 * neither touches the rows below by itself. A preferences change runs refresh, which reads the
 * model again and decides whether the destination row, the warning and the move note are shown.
 * destinationWarning supplies the warning's text from the stored folders and the routing service.
 */
#include "Settings/Capture/CaptureBehaviorView.h"

#include "Capture/CaptureController.h"
#include "CaptureMonitor/FileRoutingService.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/Hairline.h"
#include "UI/Kit/NoteLine.h"
#include "UI/Kit/PillButton.h"
#include "Settings/PreferenceBinding.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QButtonGroup>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

struct HandlingOption {
    OriginalHandling handling;
    const char* text;
};

// The order here is the order of the radio buttons on screen.
constexpr HandlingOption handlingOptions[] = {
    {OriginalHandling::keepInPlace, "Keep it where it is"},
    {OriginalHandling::copyToDestination, "Keep it and save a copy to a folder"},
    {OriginalHandling::moveToDestination, "Move it to a folder"},
};

} // namespace

// Members are initialised in the order the class declares them, so destinationRow_ has to stay
// declared before the path label and the button that take it as their parent.
CaptureBehaviorView::CaptureBehaviorView(CaptureController& controller, PreferencesModel& preferences,
                                         CaptureActionPicker::Setter setCaptureAction, SystemSettingsPanes& panes,
                                         QWidget* parent)
    : QWidget(parent), controller_(controller), preferences_(preferences),
      picker_(new CaptureActionPicker(preferences, std::move(setCaptureAction), panes, true, this)),
      handling_(new QButtonGroup(this)), destinationRow_(new QWidget(this)),
      destinationPath_(new ElidedLabel({}, destinationRow_)),
      chooseDestination_(new PillButton(Wording::text("Choose…"), {}, false, destinationRow_)),
      warning_(new NoteLine(QStringLiteral("exclamationmark.triangle"), TextStyle::caption, NoteLine::orange, this)),
      moveNote_(captionLabel(Wording::text("The original is removed only after the copy has been written and "
                                           "verified. If anything fails, it stays where it is."),
                             this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(picker_);

    layout->addSpacing(4);
    layout->addWidget(Hairline::settingsRule(this));
    layout->addSpacing(4);

    auto* title = new QLabel(Wording::text("Original file"), this);
    layout->addWidget(title);
    auto* radios = new QVBoxLayout;
    radios->setSpacing(4);
    radios->setContentsMargins(0, 0, 0, 0);
    for (const HandlingOption& option : handlingOptions) {
        auto* radio = new QRadioButton(Wording::text(option.text), this);
        // The enum value serves as the button's id, which handlingButton uses to find it. It must
        // not be -1, because QButtonGroup then assigns an id of its own.
        handling_->addButton(radio, static_cast<int>(option.handling));
        radios->addWidget(radio);
    }
    layout->addLayout(radios);
    PreferenceBinding::bindChoice(*handling_, preferences_, &AppPreferences::originalHandling);

    auto* destinationLayout = new QHBoxLayout(destinationRow_);
    destinationLayout->setContentsMargins(0, 0, 0, 0);
    destinationLayout->addWidget(new QLabel(Wording::text("Destination folder"), destinationRow_));
    destinationLayout->addWidget(destinationPath_, 1);
    destinationLayout->addWidget(chooseDestination_);
    destinationPath_->setAccessibleName(Wording::text("Destination folder"));
    layout->addWidget(destinationRow_);
    layout->addWidget(warning_);
    layout->addWidget(moveNote_);

    // The result is dropped here; the path label changes only when preferencesChanged leads to
    // refresh.
    connect(chooseDestination_, &PillButton::clicked, this, [this] { (void)controller_.chooseDestinationFolder(); });
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &CaptureBehaviorView::refresh);
    refresh();
}

QRadioButton* CaptureBehaviorView::handlingButton(OriginalHandling handling) const {
    // An id without a button gives null, which the cast passes on, so the caller gets null for a
    // handling that has no radio button.
    return qobject_cast<QRadioButton*>(handling_->button(static_cast<int>(handling)));
}

std::optional<QString> CaptureBehaviorView::destinationWarning() const {
    const AppPreferences& p = preferences_.preferences();
    // Both folders are optional and are dereferenced further down, so the two early returns have
    // to come before the routing call. With no source folder there is nothing to compare, hence no
    // warning.
    if (!p.destinationFolder)
        return Wording::text("No destination folder selected: originals will be kept in place.");
    if (!p.sourceFolder) return std::nullopt;
    const EffectiveHandling effective =
        FileRoutingService::effectiveHandling(p.originalHandling, p.sourceFolder->path(), p.destinationFolder->path());
    if (effective.warning == RoutingWarning::destinationIsSourceFolder)
        return Wording::text("The destination is the watched folder: originals will be kept in place.");
    return std::nullopt;
}

void CaptureBehaviorView::refresh() {
    const AppPreferences& p = preferences_.preferences();
    const bool routes = p.originalHandling != OriginalHandling::keepInPlace;
    destinationRow_->setVisible(routes);
    // The path is held as bytes, and decodeName turns them into text by the file system's
    // encoding.
    destinationPath_->setText(p.destinationFolder
                                  ? QFile::decodeName(QByteArray::fromStdString(p.destinationFolder->path()))
                                  : QStringLiteral("—"));
    // destinationWarning does not look at the keep-in-place case when the folder is missing, so
    // without this test it would warn about a folder that keeping the file does not need.
    const std::optional<QString> warning = routes ? destinationWarning() : std::nullopt;
    warning_->setVisible(warning.has_value());
    // The text is replaced only when there is a warning; otherwise the hidden line keeps its old
    // one.
    if (warning) warning_->setText(*warning);
    moveNote_->setVisible(p.originalHandling == OriginalHandling::moveToDestination);
}

} // namespace tavrelo::app
