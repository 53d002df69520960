/*
 * Shows the folder watcher's status and offers the actions that fit it. The controller holds the
 * status; each statusChanged leads to refresh(), which turns the kind into a symbol, a title and
 * at most one row of buttons. The buttons only call the controller, and the view changes when the
 * next status arrives. Both button rows are built once and then shown or hidden.
 */
#include "Settings/Capture/WatcherStatusView.h"

#include "Capture/CaptureController.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {
namespace {

// The colour is a function, not a value, so it is worked out at each use and can follow the theme.
// Being a plain function pointer, it accepts only lambdas without captures. The title is the text
// before Wording.
struct StatusLook {
    const char* symbol;
    QColor (*color)();
    const char* title;
};

StatusLook lookOf(WatcherStatus::Kind kind) {
    using Kind = WatcherStatus::Kind;
    switch (kind) {
    case Kind::starting: return {"hourglass", [] { return Theme::secondaryText(); }, "Starting…"};
    case Kind::watching:
        return {"dot.radiowaves.left.and.right", [] { return Theme::green(); }, "Watching for new screenshots"};
    case Kind::folderUnavailable:
        return {"exclamationmark.triangle.fill", [] { return Theme::orange(); },
                "Folder unavailable. Tavrelo will retry when it comes back."};
    case Kind::permissionDenied:
        return {"exclamationmark.triangle.fill", [] { return Theme::orange(); },
                "Tavrelo has no permission to read this folder."};
    case Kind::off: return {"pause.circle", [] { return Theme::secondaryText(); }, "Monitoring is off"};
    case Kind::noFolder: return {"pause.circle", [] { return Theme::secondaryText(); }, "No screenshot folder selected"};
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn about a kind that is not handled.
    return {"pause.circle", [] { return Theme::secondaryText(); }, ""};
}

// Takes over buttons created without a parent: the row becomes their owner. Their order in the
// list is the order on screen and the order in which visibleButtons() finds them.
QWidget* buttonRow(QWidget* parent, std::initializer_list<PillButton*> buttons) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (PillButton* button : buttons) {
        button->setParent(row);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

// The symbol looks its colour up from the controller's current status, so controller_ has to be
// initialised before symbol_, as the order of declaration ensures.
WatcherStatusView::WatcherStatusView(CaptureController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller),
      symbol_(new SymbolView(QStringLiteral("pause.circle"), 14,
                             [this] { return lookOf(controller_.status().kind).color(); }, this)),
      title_(new QLabel(this)), path_(new ElidedLabel({}, this)) {
    // The title beside it already states the status in words.
    symbol_->setAccessibleName({});
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);
    path_->setFont(Theme::font(TextStyle::caption));
    Theme::useSecondaryText(path_);

    auto* retryUnavailable = new PillButton(Wording::text("Retry"));
    auto* choose = new PillButton(Wording::text("Choose Folder…"));
    auto* reveal = new PillButton(Wording::text("Open Privacy Settings"));
    auto* retryPermission = new PillButton(Wording::text("Retry"));
    unavailableButtons_ = buttonRow(this, {retryUnavailable, choose});
    permissionButtons_ = buttonRow(this, {reveal, retryPermission});
    connect(retryUnavailable, &PillButton::clicked, this, &WatcherStatusView::retry);
    connect(retryPermission, &PillButton::clicked, this, &WatcherStatusView::retry);
    // The result is dropped on purpose: the view waits for statusChanged instead of acting on the
    // answer.
    connect(choose, &PillButton::clicked, this, [this] { (void)controller_.chooseSourceFolder(); });
    connect(reveal, &PillButton::clicked, this, [this] { controller_.openFilesAndFoldersPrivacySettings(); });

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(title_);
    texts->addWidget(path_);
    texts->addWidget(unavailableButtons_);
    texts->addWidget(permissionButtons_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);

    connect(&controller_, &CaptureController::statusChanged, this, &WatcherStatusView::refresh);
    refresh();
}

// Asks isHidden() rather than isVisible(), so the answer is also right before the window itself is
// on screen.
QList<PillButton*> WatcherStatusView::visibleButtons() const {
    QList<PillButton*> shown;
    for (QWidget* row : {unavailableButtons_, permissionButtons_})
        if (!row->isHidden())
            for (PillButton* button : row->findChildren<PillButton*>()) shown.append(button);
    return shown;
}

// The symbol and its colour both come from lookOf(), here for the image and in the constructor's
// function for the colour, so they agree as long as both read the same status.
void WatcherStatusView::refresh() {
    const WatcherStatus& status = controller_.status();
    const StatusLook look = lookOf(status.kind);
    symbol_->setSymbol(QString::fromLatin1(look.symbol));
    title_->setText(Wording::text(look.title));
    // Paths are bytes; shown as the file system's encoding decodes them.
    path_->setText(QFile::decodeName(QByteArray::fromStdString(status.folder)));
    // Without a folder, the line is hidden and takes no space in the layout.
    path_->setVisible(!status.folder.empty());
    unavailableButtons_->setVisible(status.is(WatcherStatus::Kind::folderUnavailable));
    permissionButtons_->setVisible(status.is(WatcherStatus::Kind::permissionDenied));
}

// Both Retry buttons come here. The order matters: clearing the folder last would leave none
// active.
void WatcherStatusView::retry() {
    // Forgetting the active folder starts the same folder afresh.
    controller_.setActiveFolder(std::nullopt);
    controller_.applyPreferences();
}

} // namespace tavrelo::app
