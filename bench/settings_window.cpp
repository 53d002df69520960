// The settings window, offscreen, over models in memory:
// - opening: from building the window with its pages to the end of the
//   General page's first paint, and a tab change General → Editor → About,
//   each to the end of the new page's first paint;
// - the peer, in the same run: a plain QTabWidget window with as many labels,
//   check boxes, combo boxes and push buttons on each tab, timed the same way.
// The goal: the median opening and the median tab change each at most twice
// the peer's. Wall time is the benchmark's; CPU time is its process time.
//
//   ./build/bench/bench_settings_window
#include "UI/ActivationPolicy.h"
#include "Platform/SystemSettingsPanes.h"
#include "Platform/UrlOpener.h"
#include "Platform/Updates/UpdateController.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "Preferences/PreferencesStore.h"
#include "System/LoginItemModel.h"
#include "UI/Kit/Animations.h"
#include "Settings/AboutSettingsView.h"
#include "Settings/EditorSettingsView.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/SettingsView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

class NoOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl&) override { return true; }
};

class FixedLoginItem final : public LoginItemService {
public:
    LoginItemStatus status() override { return LoginItemStatus::disabled; }
    Expected<void, LoginItemError> registerItem() override { return {}; }
    Expected<void, LoginItemError> unregisterItem() override { return {}; }
};

struct Models {
    PreferencesModel preferences{
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>())};
    LoginItemModel loginItem{std::make_shared<FixedLoginItem>()};
    ActivationPolicy policy;
    UpdateController updates{nullptr, QString()};
    NoOpener opener;
    SystemSettingsPanes panes{opener, QStringLiteral("/tmp/autostart")};
};

/// Records that `widget` was painted.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget* widget) { widget->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen = true;
        return false;
    }
};

/// Runs the event loop until `page` has been painted (its whole window's
/// paint is done when processEvents returns).
void untilPainted(QWidget* page) {
    PaintSeen paint(page);
    while (!paint.seen) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Window {
    std::unique_ptr<QWidget> window;
    QTabWidget* tabs;
};

Window settingsWindow(Models& m) {
    auto* view = new SettingsView;
    auto* general = new GeneralSettingsView(m.preferences, m.loginItem, m.policy, m.updates, m.panes);
    view->addPage(general, QStringLiteral("General"), QStringLiteral("gearshape"), [general] { general->shown(); });
    view->addPage(new EditorSettingsView(m.preferences), QStringLiteral("Editor"), QStringLiteral("pencil.and.outline"));
    view->addPage(new AboutSettingsView, QStringLiteral("About"), QStringLiteral("info.circle"));
    return {std::unique_ptr<QWidget>(view), view->tabs()};
}

/// The peer: the same number of labels, check boxes, combo boxes and push
/// buttons per tab, in plain widgets.
Window plainWindow(Models&) {
    auto window = std::make_unique<QWidget>();
    window->setFixedWidth(600);
    auto* layout = new QVBoxLayout(window.get());
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);
    struct Counts {
        int labels, checks, combos, buttons;
    };
    // General: card titles, captions, hint, error and version lines; three
    // switches; the approval button. Editor: titles, rows, the note; two
    // pickers. About: title, sentence, icon, card title and 13 rows; 13 buttons.
    for (const Counts& c : {Counts{8, 3, 0, 1}, Counts{5, 0, 2, 0}, Counts{17, 0, 0, 13}}) {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        for (int i = 0; i < c.labels; ++i) column->addWidget(new QLabel(QStringLiteral("A label of a settings page %1").arg(i)));
        for (int i = 0; i < c.checks; ++i) column->addWidget(new QCheckBox(QStringLiteral("A switch %1").arg(i)));
        for (int i = 0; i < c.combos; ++i) {
            auto* combo = new QComboBox;
            combo->addItems({QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10")});
            column->addWidget(combo);
        }
        for (int i = 0; i < c.buttons; ++i) column->addWidget(new QPushButton(QStringLiteral("View License")));
        column->addStretch(1);
        tabs->addTab(page, QStringLiteral("Tab"));
    }
    return {std::move(window), tabs};
}

void measure(benchmark::State& state, const std::function<Window(Models&)>& make) {
    Models models;
    std::vector<double> opens, changes;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        Window w = make(models);
        w.window->show();
        untilPainted(w.tabs->widget(0));
        opens.push_back(timer.nsecsElapsed() / 1e6);
        for (int tab : {1, 2}) {
            timer.restart();
            w.tabs->setCurrentIndex(tab);
            untilPainted(w.tabs->widget(tab));
            changes.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["open_median_ms"] = median(opens);
    state.counters["tab_change_median_ms"] = median(changes);
}

void BM_SettingsWindowOpen(benchmark::State& state) { measure(state, settingsWindow); }
void BM_PlainTabWidgetOpen(benchmark::State& state) { measure(state, plainWindow); }

BENCHMARK(BM_SettingsWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PlainTabWidgetOpen)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Animations::setEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
