// Placement and focus need a real window system: under the offscreen
// platform every shown window becomes the active one. These run on an X
// server without a window manager (xvfb-run), where a window goes exactly
// where it is moved and nothing but a program moves the focus.
#include "Capture/Preview/FloatingPreviewController.h"
#include "Capture/Preview/PreviewContent.h"
#include "Capture/Preview/PreviewPanel.h"
#include "Models/CaptureRecord.h"
#include "UI/Kit/PillButton.h"
#include "support/AsyncTest.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace std::chrono_literals;

namespace {

/// Runs the event loop for a while: focus changes the X server sends take a
/// round trip to arrive, and a test of "nothing changed" must let them.
void letTheServerAnswer() {
    test::runUntil([] { return false; }, 300ms);
}

TEST(FloatingPreviewOnX11, APanelAppearsInTheCornerAndTheWindowBeingTypedInKeepsTheKeyboard) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "not on an X server";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area, QRect(0, 0, 1920, 1080)) << "the X server is not the 1920 × 1080 one of the marker";

    QWidget typing;
    typing.setWindowTitle(QStringLiteral("Typing"));
    auto* field = new QLineEdit(&typing);
    (new QVBoxLayout(&typing))->addWidget(field);
    typing.setGeometry(100, 100, 400, 120);
    typing.show();
    typing.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&typing));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    PreviewTiming timing;
    timing.autoHide = 10min;
    timing.present = 50ms;
    FloatingPreviewServices services;
    services.thumbnail = [](const std::string&, int) -> std::optional<QImage> {
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return image;
    };
    int copies = 0;
    services.copyToClipboard = [&](const QString&) {
        ++copies;
        return true;
    };
    services.reducesMotion = [] { return false; };
    services.timing = timing;
    test::ManualClock clock;
    services.clock = &clock;
    FloatingPreviewController controller([](Uuid) {}, services);
    const CaptureRecord record(Uuid::random(), Date::now(), StoredFileReference("/shots/a.png"), std::nullopt,
                               std::nullopt, std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
    controller.show(record, "/shots/a.png");
    ASSERT_TRUE(test::runUntil([&] { return controller.panels().size() == 1; }));
    PreviewPanel* panel = controller.panels()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    letTheServerAnswer();

    EXPECT_EQ(QApplication::activeWindow(), &typing);
    EXPECT_TRUE(typing.isActiveWindow());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_FALSE(panel->isActiveWindow());

    // 1920 − 20 − 316 across; 1080 − 20 − (16 + 168.75 + 40, rounded) down.
    const QPoint corner(1584, 835);
    EXPECT_EQ(panel->laidOutPosition(), corner);
    ASSERT_TRUE(test::runUntil([&] { return panel->pos() == corner; }));
    EXPECT_EQ(panel->windowHandle()->geometry(), QRect(corner, QSize(316, 225)));

    // A real click of the X server on Copy does not take the focus either.
    const QRect copy = panel->content()->copyButton()->pillRect().translated(
        panel->content()->copyButton()->mapToGlobal(QPoint(0, 0)));
    const int clicked = QProcess::execute(
        QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(copy.center().x()),
                                    QString::number(copy.center().y()), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_EQ(clicked, 0) << "xdotool could not click";
    ASSERT_TRUE(test::runUntil([&] { return copies == 1; }));
    letTheServerAnswer();
    EXPECT_EQ(QApplication::activeWindow(), &typing);
    EXPECT_TRUE(field->hasFocus());
}

} // namespace
