/*
 * Shows the system's screenshot location beside the watched folder and offers the ways to bring
 * them together. Clicks go to the controller; its signals and those of the preferences come back
 * to refresh(), which rebuilds the visible state from the two models. The one piece of state kept
 * here is the error of the last attempt to adopt the dedicated folder, which useDedicatedFolder()
 * sets or clears before refreshing. The path view measures its own text, so the layout can give it
 * the height its wrapped lines need.
 */
#include "Settings/Capture/FolderSetupView.h"

#include "Capture/CaptureController.h"
#include "Platform/Clipboard.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Formatters.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/NoteLine.h"
#include "Settings/Capture/TestCaptureRow.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

namespace tavrelo::app {
namespace {

// Paths are held as the file system's bytes; decodeName() reads them in the platform's file name
// encoding, so names beyond ASCII come out right on screen and on the clipboard.
QString shownPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

} // namespace

// ---- WrappingPathView ----

WrappingPathView::WrappingPathView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    // Must come after setReadOnly(), which sets interaction flags of its own and would drop
    // selection by keyboard.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Selecting with the pointer is enough; Tab passes it by.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    // The widget grows to fit its text, so there should be nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A path may have no spaces to break at. heightForWidth() has to use this same wrap mode, or
    // it would count other lines than the ones shown.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The default document margin would add space around the text; heightForWidth() sets the same
    // zero.
    document()->setDocumentMargin(0);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(Theme::pixelSize(TextStyle::callout)));
    setFont(font);
    // The policy has to agree with hasHeightForWidth(), so that layouts ask for a height that
    // suits the width they give.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An unchanged path returns early, because refresh() runs on many signals and setting the text
// again would drop the user's selection. A new path may wrap to another number of lines, so the
// layout is told to ask again.
void WrappingPathView::setPath(const QString& path) {
    if (path == toPlainText()) return;
    setPlainText(path);
    updateGeometry();
}

// Measures in a separate document, so trying out a width does not lay out the visible text again.
// Font, margin and wrap mode repeat the constructor's; change them in both places.
int WrappingPathView::heightForWidth(int width) const {
    QTextDocument measure;
    measure.setDefaultFont(font());
    measure.setDocumentMargin(0);
    QTextOption option = measure.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(option);
    measure.setPlainText(toPlainText());
    // A negative text width would mean no wrapping at all, so the width is kept at 1 or more.
    measure.setTextWidth(std::max(1, width));
    // Rounded up, so a height of 33.2 becomes 34 and the last line is not clipped.
    return int(std::ceil(measure.size().height()));
}

// The height is worked out for the current width, or for 200 while there is none.
QSize WrappingPathView::sizeHint() const { return {200, heightForWidth(width() > 0 ? width() : 200)}; }

// One line high and 40 wide whatever the text, so a long path cannot force the page wider.
QSize WrappingPathView::minimumSizeHint() const { return {40, fontMetrics().height()}; }

// The height may have been given for another width. The check ends the exchange with the layout as
// soon as the two agree.
void WrappingPathView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (height() != heightForWidth(width())) updateGeometry();
}

// ---- FolderSetupView ----

FolderSetupView::FolderSetupView(CaptureController& controller, PreferencesModel& preferences, Clipboard& clipboard,
                                 QWidget* parent)
    : QWidget(parent), controller_(controller), preferences_(preferences), clipboard_(clipboard),
      locationBox_(new QGroupBox(Wording::text("macOS screenshot location"), this)),
      locationPath_(new WrappingPathView(locationBox_)),
      implicitNote_(captionLabel(
          Wording::text("macOS has no explicit location set; Desktop is the usual default. Please confirm it."),
          locationBox_)),
      fixedFolderNote_(captionLabel({}, locationBox_)),
      missingNote_(new NoteLine(QStringLiteral("exclamationmark.triangle"), TextStyle::body, NoteLine::orange,
                                locationBox_)),
      watchedFolder_(new ElidedLabel({}, this)), suggestion_(new QWidget(this)),
      useDedicated_(new PillButton({}, {}, true, suggestion_)),
      suggestionError_(new NoteLine(QStringLiteral("exclamationmark.triangle"), TextStyle::caption, NoteLine::orange,
                                    this)),
      useSystemFolder_(new PillButton(Wording::text("Use system screenshot folder"), {}, false, this)),
      chooseFolder_(new PillButton(Wording::text("Choose Folder…"), {}, false, this)),
      refresh_(new PillButton(Wording::text("Refresh"), {}, false, this)),
      testCapture_(new TestCaptureRow(controller, preferences, this)) {
    missingNote_->setText(Wording::text("This folder does not exist."));

    // The box was created before its children because members are initialised in the order the
    // header declares them. Keep locationBox_ and suggestion_ declared ahead of the widgets that
    // take them as parent.
    auto* boxLayout = new QVBoxLayout(locationBox_);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(locationPath_);
    boxLayout->addWidget(fixedFolderNote_);
    boxLayout->addWidget(implicitNote_);
    boxLayout->addWidget(missingNote_);

    auto* watchedRow = new QHBoxLayout;
    watchedRow->setSpacing(8);
    auto* watchedLabel = new QLabel(Wording::text("Watched folder"), this);
    watchedRow->addWidget(watchedLabel, 0, Qt::AlignTop);
    watchedFolder_->setMaximumLines(2);
    watchedFolder_->setAccessibleName(Wording::text("Watched folder"));
    // The path loses its middle, so it is copied whole from a menu instead of selected.
    auto* copy = new QAction(Wording::text("Copy"), watchedFolder_);
    // Reads the preference at the moment of the click, so it copies the current folder in full.
    // With no watched folder the clipboard is left as it is.
    connect(copy, &QAction::triggered, this, [this] {
        if (const auto& source = preferences_.preferences().sourceFolder)
            clipboard_.setText(shownPath(source->path()));
    });
    watchedFolder_->addAction(copy);
    // Under this policy the widget's own action list is its context menu.
    watchedFolder_->setContextMenuPolicy(Qt::ActionsContextMenu);
    watchedRow->addWidget(watchedFolder_, 1);

    // Text and button share one widget, so refresh() can show or hide the whole suggestion at
    // once.
    auto* suggestionLayout = new QHBoxLayout(suggestion_);
    suggestionLayout->setContentsMargins(0, 0, 0, 0);
    suggestionLayout->setSpacing(10);
    auto* suggestionText = new NoteLine(QStringLiteral("sparkles"), TextStyle::callout, NoteLine::secondary, suggestion_);
    suggestionText->setText(
        Wording::text("Screenshots mix with your other files here. A folder of their own keeps it tidy."));
    suggestionLayout->addWidget(suggestionText, 1);
    suggestionLayout->addSpacing(8);
    suggestionLayout->addWidget(useDedicated_, 0, Qt::AlignVCenter);
    // The button can be reached with Tab, but a click does not move the focus to it.
    useDedicated_->setFocusPolicy(Qt::TabFocus);

    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(useSystemFolder_);
    folderButtons->addWidget(chooseFolder_);
    folderButtons->addStretch(1);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addWidget(refresh_);
    refreshRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(locationBox_);
    layout->addLayout(watchedRow);
    layout->addWidget(suggestion_);
    // Placed outside suggestion_, so the error can still be seen when the suggestion is hidden.
    layout->addWidget(suggestionError_);
    layout->addLayout(folderButtons);
    layout->addLayout(refreshRow);
    layout->addWidget(testCapture_);

    connect(useDedicated_, &PillButton::clicked, this, &FolderSetupView::useDedicatedFolder);
    connect(useSystemFolder_, &PillButton::clicked, this, [this] { controller_.useSystemFolder(); });
    // The result is dropped on purpose: the card follows the signals connected below, not the
    // return value.
    connect(chooseFolder_, &PillButton::clicked, this, [this] { (void)controller_.chooseSourceFolder(); });
    connect(refresh_, &PillButton::clicked, this, [this] { controller_.refreshSystemState(); });
    connect(&controller_, &CaptureController::systemLocationChanged, this, &FolderSetupView::refresh);
    connect(&controller_, &CaptureController::showsFloatingThumbnailChanged, this, &FolderSetupView::refresh);
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &FolderSetupView::refresh);
    refresh();
}

void FolderSetupView::refresh() {
    const ScreenshotLocation& location = controller_.systemLocation();
    locationPath_->setPath(shownPath(location.folder));
    implicitNote_->setVisible(!location.isExplicit);
    const ScreenshotSystemSettings& settings = controller_.systemSettings();
    fixedFolderNote_->setVisible(settings.isReadOnly());
    if (settings.isReadOnly())
        fixedFolderNote_->setText(
            Wording::text("%@ always saves screenshots to its own folder, which Tavrelo can read but not change.",
                          {QString::fromStdString(settings.toolName())}));
    missingNote_->setVisible(!location.folderExists);

    const auto& source = preferences_.preferences().sourceFolder;
    watchedFolder_->setText(source ? shownPath(source->path()) : QStringLiteral("—"));
    // Both branches set the colour, because the same label can change between a path and the dash
    // in either direction.
    if (source)
        watchedFolder_->setForegroundRole(QPalette::WindowText);
    else
        Theme::useSecondaryText(watchedFolder_);

    useDedicated_->setText(
        Wording::text("Use “%@”", {Formatters::displayName(shownPath(controller_.dedicatedFolder()))}));
    // The source is tested first, so the advisor is not asked about a folder that is not there.
    suggestion_->setVisible(source && controller_.folderAdvisor().isGeneric(source->path()));
    suggestionError_->setVisible(adoptError_.has_value());
    if (adoptError_) suggestionError_->setText(Wording::text("Couldn't create the folder: %@", {*adoptError_}));
}

// Passes the thumbnail's present state on, negated: true when it is hidden now. The error is read
// only after a failure.
void FolderSetupView::useDedicatedFolder() {
    const auto adopted = controller_.adoptFolder(controller_.dedicatedFolder(), true,
                                                 !controller_.showsFloatingThumbnail());
    if (adopted)
        adoptError_.reset();
    else
        adoptError_ = QString::fromStdString(adopted.error().message());
    // adoptError_ belongs to this view and no signal announces it, so the note has to be updated
    // here.
    refresh();
}

} // namespace tavrelo::app
