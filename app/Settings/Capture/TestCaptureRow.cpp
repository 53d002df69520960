/*
 * Runs a test capture from one row and shows how it goes. A click only asks the controller to
 * begin; the row keeps no test state itself and redraws from controller_.testCapture() when the
 * controller reports a change. A change of preferences redraws it as well, because the button
 * depends on the watched folder.
 */
#include "Settings/Capture/TestCaptureRow.h"

#include "Capture/CaptureController.h"
#include "Preferences/PreferencesModel.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>

namespace tavrelo::app {

// The symbol's colour function reads the controller through this, so controller_ has to stay
// declared before symbol_, which is initialised after it.
TestCaptureRow::TestCaptureRow(CaptureController& controller, PreferencesModel& preferences, QWidget* parent)
    : QWidget(parent), controller_(controller), preferences_(preferences),
      button_(new PillButton(Wording::text("Test Capture"), {}, false, this)), spinner_(new Spinner(this)),
      symbol_(new SymbolView(QStringLiteral("checkmark.circle.fill"), 14,
                             [this] {
                                 return controller_.testCapture().is(TestCaptureState::Kind::timedOut)
                                            ? Theme::orange()
                                            : Theme::green();
                             },
                             this)),
      message_(new QLabel(this)) {
    message_->setWordWrap(true);
    // A file name may contain characters that look like markup; as plain text they are shown
    // literally.
    message_->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(button_, 0, Qt::AlignVCenter);
    layout->addWidget(spinner_, 0, Qt::AlignVCenter);
    layout->addWidget(symbol_, 0, Qt::AlignVCenter);
    layout->addWidget(message_, 1, Qt::AlignVCenter);
    connect(button_, &PillButton::clicked, this, [this] { controller_.beginTestCapture(); });
    connect(&controller_, &CaptureController::testCaptureChanged, this, &TestCaptureRow::refresh);
    connect(&preferences_, &PreferencesModel::preferencesChanged, this, &TestCaptureRow::refresh);
    refresh();
}

// Sets every widget from the current state on each call, so it can run at any time and in any
// order of signals.
void TestCaptureRow::refresh() {
    using Kind = TestCaptureState::Kind;
    const TestCaptureState& state = controller_.testCapture();
    button_->setEnabled(preferences_.preferences().sourceFolder.has_value() && !state.is(Kind::waiting));
    spinner_->setVisible(state.is(Kind::waiting));
    symbol_->setVisible(state.is(Kind::succeeded) || state.is(Kind::timedOut));
    message_->setVisible(!state.is(Kind::idle));

    QString text;
    // Starts from the normal colour each time, so the orange of a time-out does not remain on the
    // next message.
    QColor color = Theme::primaryText();
    switch (state.kind) {
    case Kind::idle: break;
    case Kind::waiting:
        text = Wording::text("Take a screenshot now (⌘⇧4)…", {}, QKeySequence(Qt::Key_Print));
        break;
    case Kind::succeeded:
        // One symbol widget serves both outcomes, so each has to set its own image.
        symbol_->setSymbol(QStringLiteral("checkmark.circle.fill"));
        // The name is kept as bytes and decoded the way the file system encodes names.
        text = Wording::text("Detected: %@", {QFile::decodeName(QByteArray::fromStdString(state.fileName))});
        break;
    case Kind::timedOut:
        symbol_->setSymbol(QStringLiteral("xmark.circle"));
        text = Wording::text("No screenshot detected. Check the folder and the macOS “Save to” option.");
        color = Theme::orange();
        break;
    }
    message_->setText(text);
    QPalette palette = message_->palette();
    palette.setColor(QPalette::WindowText, color);
    message_->setPalette(palette);
    // The symbol's colour comes from the controller's state, so a repaint is requested for it to
    // be read again.
    symbol_->update();
}

} // namespace tavrelo::app
