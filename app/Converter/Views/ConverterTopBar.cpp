/*
 * Builds the converter window's top strip, a fixed title followed by a stack with one face for a
 * running batch and one for the idle state. Clicks go straight to the converter model, and the
 * handlers leave the bar's own widgets alone. What the bar shows comes back through the model's
 * change signals, which all lead to refresh(). That method reads the current state anew each time,
 * so the order in which signals arrive does not matter.
 */
#include "Converter/Views/ConverterTopBar.h"

#include "Converter/ConverterModel.h"
#include "Converter/Views/ListFooter.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Kit/ToolbarSeparator.h"
#include "UI/StableDigits.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

namespace tavrelo::app {

namespace {

// The leading stretch takes the spare width, so whatever is added later sits at the right end.
QHBoxLayout* groupLayout(QWidget* face) {
    auto* row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    return row;
}

// The button shows only a symbol, so the help text is also its accessible name; without it a
// screen reader would have no words for the button.
IconButton* iconButton(const char* symbol, const QString& help, QWidget* parent) {
    auto* button = new IconButton(QString::fromLatin1(symbol), 30, parent);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

ConverterTopBar::ConverterTopBar(ConverterModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // The pill's shadow margin is taken off the right margin so that the visible edge, not the
    // shadow, ends 14 from the side. With a shadow margin of 4, say, the layout margin would be
    // 10.
    row->setContentsMargins(14, 0, 14 - PillButton::shadowMargins().right(), 0);
    row->setSpacing(8);

    auto* title = new QWidget(this);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    titleRow->addWidget(new SymbolView(QStringLiteral("photo.stack"), 15, [] { return Theme::accent(); }, title));
    auto* titleText = new QLabel(Wording::text("Convert Images"), title);
    titleText->setFont(Theme::font(13, QFont::DemiBold));
    titleRow->addWidget(titleText);
    row->addWidget(title);
    row->addSpacing(12);

    // Both faces are built once and kept; refresh() only switches between them, so the members of
    // the hidden face remain valid and can be updated too.
    faces_ = new QStackedWidget(this);
    faces_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(faces_, 1);

    // Running: the bar, "3 of 10" and Cancel.
    running_ = new QWidget(faces_);
    auto* runningRow = groupLayout(running_);
    progress_ = new QProgressBar(running_);
    progress_->setFixedWidth(180);
    progress_->setTextVisible(false);
    progress_->setMinimum(0);
    progressText_ = new QLabel(running_);
    progressText_->setFont(Theme::font(12));
    progressText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::useSecondaryText(progressText_);
    cancel_ = new PillButton(Wording::text("Cancel"), QStringLiteral("stop.fill"), false, running_);
    // The job is tested at the time of the click, so Cancel does nothing when the model has none.
    connect(cancel_, &PillButton::clicked, this, [this] {
        if (auto job = model_.job()) job->cancel();
    });
    runningRow->addWidget(progress_);
    runningRow->addWidget(progressText_);
    runningRow->addWidget(cancel_);
    faces_->addWidget(running_);

    // Idle: the summary group, Clear, "Add Images…" and Convert.
    idle_ = new QWidget(faces_);
    auto* idleRow = groupLayout(idle_);
    summary_ = new SummaryText(idle_);
    reveal_ = iconButton("folder", Wording::text("Show in Finder"), idle_);
    connect(reveal_, &IconButton::clicked, this, [this] { model_.revealOutputs(); });
    separator_ = new ToolbarSeparator(idle_);
    clear_ = iconButton("trash", Wording::text("Clear"), idle_);
    connect(clear_, &IconButton::clicked, this, [this] { model_.clear(); });
    add_ = new PillButton(Wording::text("Add Images…"), QStringLiteral("plus"), false, idle_);
    connect(add_, &PillButton::clicked, this, [this] { (void)model_.chooseFiles(window()); });
    convert_ = new PillButton(Wording::text("Convert"), QStringLiteral("arrow.triangle.2.circlepath"), true, idle_);
    connect(convert_, &PillButton::clicked, this, [this] { model_.start(); });
    idleRow->addWidget(summary_);
    idleRow->addWidget(reveal_);
    idleRow->addWidget(separator_);
    idleRow->addWidget(clear_);
    auto* pills = new QHBoxLayout;
    pills->setContentsMargins(0, 0, 0, 0);
    // Neighbouring shadow margins already separate the pills, so both are subtracted from the
    // intended gap of 8. With 4 on each side, say, the spacing would be 0 and the visible gap
    // still 8.
    pills->setSpacing(8 - PillButton::shadowMargins().left() - PillButton::shadowMargins().right());
    pills->addWidget(add_);
    pills->addWidget(convert_);
    idleRow->addLayout(pills);
    faces_->addWidget(idle_);

    // Kit buttons take focus only from the keyboard, never from a click.
    for (QWidget* button : std::initializer_list<QWidget*>{cancel_, reveal_, clear_, add_, convert_})
        button->setFocusPolicy(Qt::TabFocus);

    // canStart has no signal of its own: it reads the list, the run, the
    // collecting and the settings.
    for (auto signal : {&ConverterModel::isRunningChanged, &ConverterModel::processedCountChanged,
                        &ConverterModel::rowsChanged, &ConverterModel::summaryChanged,
                        &ConverterModel::settingsChanged, &ConverterModel::isEnumeratingChanged})
        connect(&model_, signal, this, &ConverterTopBar::refresh);
    // No signal has arrived yet at this point, so the first state has to be read by hand.
    // Otherwise the stack would show the running face, which was added first.
    refresh();
}

void ConverterTopBar::refresh() {
    const bool running = model_.isRunning();
    faces_->setCurrentWidget(running ? running_ : idle_);
    const qint64 rows = qint64(model_.rows().size());
    // The maximum is at least 1 because QProgressBar shows a busy animation when minimum and
    // maximum are both 0. It has to be set before the value, which is limited to it: 3 processed
    // of 10 rows gives 3 out of 10, and an empty list gives 0 out of 1.
    progress_->setMaximum(int(std::max<qint64>(rows, 1)));
    progress_->setValue(std::min(model_.processedCount(), progress_->maximum()));
    progressText_->setText(Wording::text("%lld of %lld", {qint64(model_.processedCount()), rows}));
    // Qt 6.4 has no tabular-digit feature: the label keeps the width of its
    // widest text so the bar does not move while the count grows.
    progressText_->setFixedWidth(stableDigitWidth(
        QFontMetrics(progressText_->font()), Wording::text("%lld of %lld", {rows, rows})));

    const auto& summary = model_.summary();
    // The text and the separator need only a summary, while the folder button also needs at least
    // one success. After a batch in which every file failed, the summary therefore appears without
    // that button.
    summary_->setVisible(summary.has_value());
    separator_->setVisible(summary.has_value());
    reveal_->setVisible(summary && summary->succeeded >= 1);
    if (summary) summary_->setLines(ConverterTexts::summaryLines(*summary));

    clear_->setEnabled(!model_.rows().empty());
    convert_->setEnabled(model_.canStart());
    // The hint covers just one of the reasons Convert may be disabled: an output folder is wanted
    // but none is set. In other cases the empty text removes a hint left by an earlier call.
    const bool needsFolder = model_.settings().useOutputFolder && !model_.outputFolderURL();
    convert_->setToolTip(needsFolder ? Wording::text("Choose an output folder first.") : QString());
}

} // namespace tavrelo::app
