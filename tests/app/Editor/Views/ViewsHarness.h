#pragma once
// The editor's views over a real editor model with test doubles: an update
// controller on the fake updater, an appearance in a memory defaults domain,
// and a counter of settings requests.

#include "app/Editor/EditorModelHarness.h"

#include "Platform/Updates/UpdateController.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "UI/Appearance.h"
#include "support/FakeUpdateBackend.h"

#include <QAbstractButton>
#include <QTest>

namespace tavrelo::test {

struct ViewsHarness : EditorHarness {
    MemoryDefaultsDomain defaults;
    app::Appearance appearance{defaults, nullptr};
    std::shared_ptr<FakeUpdateBackend> updater = std::make_shared<FakeUpdateBackend>();
    app::UpdateController updates{updater, QStringLiteral("key")};
    int settingsOpened = 0;
    int capturesStarted = 0;

    ViewsHarness() {
        model->setStartCapture([this] { ++capturesStarted; });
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
