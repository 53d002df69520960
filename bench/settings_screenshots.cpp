// From choosing the Screenshots tab to the end of its first paint, in the
// real settings window over the real JSON stores (preferences and screenshot
// settings under a temporary XDG_CONFIG_HOME; the settings file rewritten
// before each iteration, so the page hook reads it afresh). Split into the
// page hook, the layout and the paint. Its peer switches to a page of plain
// Qt widgets of about the same count (group boxes, labels, push and radio
// buttons; no models, no own painting). Goal: at most twice the peer's
// median; StallMeter's longest stall of the main thread is reported beside.
#include "App/AppEnvironment.h"
#include "App/Startup.h"
#include "StallMeter.h"
#include "Settings/SettingsView.h"
#include "app/App/EnvironmentFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

using namespace tavrelo;
using namespace tavrelo::app;

struct Window {
    test::EnvironmentFixture f;
    test::ScopedEnvironment data{"XDG_DATA_HOME", f.dir.path() + "/data"};
    SettingsView* view = nullptr;
    std::string settingsFile = f.dir.path() + "/config/tavrelo/com.apple.screencapture.json";

    Window() {
        const auto storage = prepareStorage();
        auto options = f.options(*storage);
        options.defaults = nullptr;
        options.screenshotDefaults = nullptr;
        f.environment = std::make_unique<AppEnvironment>(std::move(options));
        f.environment->openSettings();
        view = qobject_cast<SettingsView*>(f.environment->windows().window(AppWindow::settings));
        QApplication::processEvents();
    }
    void rewriteSettings(int round) {
        std::ofstream(settingsFile) << R"({"location":{"t":"string","v":")" << f.dir.path() << "/shots" << round % 2
                                    << R"("},"target":{"t":"string","v":"clipboard"}})";
    }
};

/// A page of plain widgets of about the page's count.
QWidget* plainPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (int box = 0; box < 4; ++box) {
        auto* group = new QGroupBox(QStringLiteral("Group %1").arg(box), page);
        auto* column = new QVBoxLayout(group);
        for (int i = 0; i < 4; ++i) column->addWidget(new QLabel(QStringLiteral("A line of text %1").arg(i), group));
        for (int i = 0; i < 3; ++i) column->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i), group));
        for (int i = 0; i < 3; ++i) column->addWidget(new QRadioButton(QStringLiteral("Choice %1").arg(i), group));
        layout->addWidget(group);
    }
    return page;
}

/// Selects `tab` and times the hook (the tab change's own work, shown
/// callback included), the layout and the first paint.
void switchTo(benchmark::State& state, QTabWidget* tabs, int away, int tab, const std::function<void()>& before) {
    double hook = 0, layout = 0, paint = 0;
    bench::StallMeter stalls;
    for (auto _ : state) {
        state.PauseTiming();
        tabs->setCurrentIndex(away);
        QApplication::processEvents();
        if (before) before();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        tabs->setCurrentIndex(tab);
        const qint64 t1 = clock.nsecsElapsed();
        QWidget* page = tabs->currentWidget();
        if (QLayout* windowLayout = page->window()->layout()) windowLayout->activate();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const qint64 t2 = clock.nsecsElapsed();
        page->repaint();
        const qint64 t3 = clock.nsecsElapsed();
        hook += double(t1);
        layout += double(t2 - t1);
        paint += double(t3 - t2);
    }
    const double n = double(state.iterations());
    state.counters["hook_ms"] = hook / n / 1e6;
    state.counters["layout_ms"] = layout / n / 1e6;
    state.counters["paint_ms"] = paint / n / 1e6;
    QApplication::processEvents();
    state.counters["longest_stall_ms"] = stalls.longestMs();
}

// Made in main() and gone before the application object.
Window* window = nullptr;
QTabWidget* plainTabs = nullptr;

void BM_ScreenshotsTabShown(benchmark::State& state) {
    int round = 0;
    switchTo(state, window->view->tabs(), 0, 1, [&] { window->rewriteSettings(round++); });
}
BENCHMARK(BM_ScreenshotsTabShown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_PlainPageShown(benchmark::State& state) { switchTo(state, plainTabs, 0, 1, {}); }
BENCHMARK(BM_PlainPageShown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto screenshots = std::make_unique<Window>();
    window = screenshots.get();
    QTabWidget plain;
    plain.addTab(new QWidget, QStringLiteral("First"));
    plain.addTab(plainPage(), QStringLiteral("Plain"));
    plain.resize(SettingsView::fixedWidth, 600);
    plain.show();
    plainTabs = &plain;
    QApplication::processEvents();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
