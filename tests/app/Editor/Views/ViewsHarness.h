#pragma once
// The editor's views over a real editor model with test doubles: an update
// controller on the fake updater, an appearance in a memory defaults domain,
// and a counter of settings requests.

#include "app/Editor/EditorModelHarness.h"

#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Views/EditorViewServices.h"
#include "Platform/Updates/UpdateController.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "UI/Appearance.h"
#include "UI/ColorPanelBridge.h"
#include "support/FakeUpdateBackend.h"

#include <QAbstractButton>
#include <QTest>

namespace tavrelo::test {

/// Finds no text in any image, at once: the views' tests read no live text.
class NoLiveText final : public app::LiveTextAnalyzer {
public:
    QCoro::Task<Expected<TextLayout, TextRecognitionError>> analyze(QImage, AnnotationDocument,
                                                                    std::stop_token) override {
        co_return TextLayout{};
    }
};

struct ViewsHarness : EditorHarness {
    MemoryDefaultsDomain defaults;
    app::ColorPanelBridge colorPanel;
    app::Appearance appearance{defaults, nullptr};
    std::shared_ptr<FakeUpdateBackend> updater = std::make_shared<FakeUpdateBackend>();
    app::UpdateController updates{updater, QStringLiteral("key")};
    int settingsOpened = 0;
    int capturesStarted = 0;

    ViewsHarness() {
        model->setStartCapture([this] { ++capturesStarted; });
    }
    /// The window's pieces: no live text, the harness's sleeper and colour panel.
    app::EditorViewServices viewServices() {
        return {.liveText = std::make_shared<NoLiveText>(), .liveTextSleeper = sleeper, .colorPanel = colorPanel};
    }
    std::function<void()> openSettings() {
        return [this] { ++settingsOpened; };
    }
    /// Makes an update ready to install.
    void updateReady(const QString& version) { updater->reports.downloaded(version, [] {}); }
};

inline void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settle();
}

} // namespace tavrelo::test
