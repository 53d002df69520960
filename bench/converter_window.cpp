// The converter window over a 10,000-file batch, offscreen, against its peer:
// a bare QTableView over a minimal QAbstractTableModel of the same rows (name,
// size, status text; a reset per change of the list, dataChanged of the
// status per changed row), in a plain QWidget. Three arms, each 980 × 640:
//   model  - the converter model alone, no view;
//   peer   - the bare table over the model;
//   window - ConverterView over the model.
//
// Each cycle lists the 10,000 UI-like PNGs of bench_converter_model
// --responsiveness (one add of their folder) with the arm shown, starts the
// batch, runs it with the table scrolled to the converting rows, and then
// opens the arm's surface afresh over the listed rows. A 1 ms heartbeat
// records every main-thread gap. Figures per cycle (milliseconds):
//   merge_longest, merge_p99 - from add() to the first paint after the last
//                              reset of the table (the reset included);
//   start                    - the start() call;
//   run_longest, run_p99     - from start() to the end of the batch;
//   run_wall, run_cpu_main, run_cpu_process - the run's wall time and the
//                              CPU time of the main thread and of the process;
//   open                     - from making the surface to the end of the
//                              table's first paint with the rows listed.
// The engine answers at once (an engine stand-in, no disk), so the events
// come as fast as the service sends them; the three arms alternate over three
// runs in one process. Then each arm converts the files once more with the
// real engine (WebP, into a scratch folder). At the end a summary prints the
// medians per arm and the window's and the model's ratios to the peer. The
// goal: the window at most 1.5 times the peer in each figure.
//
//   taskset -c 2-7 ./build/bench/bench_converter_window
#include "ConverterBench.h"
#include "FirstPaint.h"

#include "Converter/ConverterModel.h"
#include "Converter/Views/ConverterView.h"
#include "UI/ColorPanelBridge.h"
#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/NativeImageEngine.h"
#include "ImageProcessing/VipsRuntime.h"
#include "UI/Appearance.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tavrelo;
using app::ConverterModel;

namespace {

constexpr int fileCount = 10'000;

enum class Arm { model, peer, window };

const char* nameOf(Arm arm) {
    switch (arm) {
    case Arm::model: return "model";
    case Arm::peer: return "peer";
    case Arm::window: return "window";
    }
    return "";
}

/// The peer's table model: what a plain Qt table of the converter's rows needs.
class PeerTableModel final : public QAbstractTableModel {
public:
    explicit PeerTableModel(ConverterModel& model, QObject* parent) : QAbstractTableModel(parent), model_(model) {
        connect(&model_, &ConverterModel::rowsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
        connect(&model_, &ConverterModel::rowStatusesChanged, this, [this](const QList<int>& positions) {
            for (int row : positions) Q_EMIT dataChanged(index(row, 2), index(row, 2));
        });
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(model_.rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || index.row() >= rowCount()) return {};
        const ConverterModel::Row& row = model_.rows()[std::size_t(index.row())];
        switch (index.column()) {
        case 0: return QString::fromStdString(std::filesystem::path(row.item.url).filename().string());
        case 1: return QLocale().formattedDataSize(row.item.byteCount);
        default: break;
        }
        using Kind = ConverterModel::RowStatus::Kind;
        switch (row.status.kind) {
        case Kind::pending: return QStringLiteral("Pending");
        case Kind::converting: return QStringLiteral("Converting");
        case Kind::done: return QLocale().formattedDataSize(row.status.result->outputByteCount);
        case Kind::failed: return QStringLiteral("Failed");
        case Kind::cancelled: return QStringLiteral("Cancelled");
        }
        return {};
    }

private:
    ConverterModel& model_;
};

/// What an arm shows: the window, or the peer table in a plain widget; none for the model alone.
struct Surface {
    std::unique_ptr<QWidget> widget;
    QTableView* table = nullptr;

    Surface(Arm arm, ConverterModel& model) {
        if (arm == Arm::window) {
            // The panel is never opened here.
            static app::ColorPanelBridge colorPanel;
            auto view = std::make_unique<app::ConverterView>(model, colorPanel);
            table = view->table();
            widget = std::move(view);
        } else if (arm == Arm::peer) {
            widget = std::make_unique<QWidget>();
            auto* layout = new QVBoxLayout(widget.get());
            table = new QTableView(widget.get());
            table->setModel(new PeerTableModel(model, table));
            layout->addWidget(table);
        }
        if (widget) {
            widget->resize(980, 640);
            widget->show();
        }
    }
};

struct Figures {
    double mergeLongest = 0, mergeP99 = 0, start = 0, runLongest = 0, runP99 = 0, runWall = 0, runCpuMain = 0,
           runCpuProcess = 0, open = 0;
};

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// Runs the event loop without sleeping until `done` holds (short waits, timed to the event).
void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// The 10,000 PNGs, made once.
const std::string& screens() {
    static QTemporaryDir folder;
    static const std::string path = [] {
        const std::string p = folder.path().toStdString();
        bench::makeScreens(p, fileCount);
        return p;
    }();
    return path;
}

Figures cycle(Arm arm, std::shared_ptr<const ImageProcessingEngine> engine) {
    QTemporaryDir out;
    auto model = bench::makeConverterModel(std::move(engine), BatchConversionService::defaultConcurrency());
    app::ConverterSettings s = model->settings();
    s.format = ImageFormat::webp;
    s.useOutputFolder = true;
    s.outputFolderPath = out.path().toStdString();
    s.preserveFolderStructure = false;
    model->setSettings(s);

    Figures f;
    bench::Heartbeat heartbeat;
    {
        Surface surface(arm, *model);
        // The table's paints after the list last changed.
        int paintsSinceChange = 0;
        struct PaintCounter : QObject {
            int* count;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) ++*count;
                return false;
            }
        } counter;
        counter.count = &paintsSinceChange;
        if (surface.table) surface.table->viewport()->installEventFilter(&counter);
        QObject::connect(model.get(), &ConverterModel::rowsChanged, &counter, [&] { paintsSinceChange = 0; });
        bench::runUntil([&] { return !surface.widget || surface.widget->isVisible(); });

        heartbeat.phase("merge");
        model->add({screens()});
        bench::runUntil([&] { return !model->isEnumerating() && (!surface.table || paintsSinceChange > 0); });
        heartbeat.phase("idle");

        // Keeps the converting rows in view, as someone watching the batch would.
        if (surface.table)
            QObject::connect(model.get(), &ConverterModel::processedCountChanged, surface.table, [&] {
                const int row = std::min(model->processedCount(), int(model->rows().size()) - 1);
                surface.table->scrollTo(surface.table->model()->index(row, 0));
            });
        const double wall = cpuMs(CLOCK_MONOTONIC), main = cpuMs(CLOCK_THREAD_CPUTIME_ID),
                     process = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        QElapsedTimer start;
        start.start();
        model->start();
        heartbeat.step("start", double(start.nsecsElapsed()) / 1e6);
        heartbeat.phase("run");
        bench::runUntil([&] { return !model->isRunning(); });
        heartbeat.phase("end");
        f.runWall = cpuMs(CLOCK_MONOTONIC) - wall;
        f.runCpuMain = cpuMs(CLOCK_THREAD_CPUTIME_ID) - main;
        f.runCpuProcess = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - process;
        if (surface.table) surface.table->viewport()->removeEventFilter(&counter);
    }
    f.mergeLongest = heartbeat.longest("merge");
    f.mergeP99 = heartbeat.percentile99("merge");
    f.start = heartbeat.longest("start");
    f.runLongest = heartbeat.longest("run");
    f.runP99 = heartbeat.percentile99("run");

    if (arm != Arm::model) {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        std::optional<bench::FirstPaint> paint;
        Surface surface(arm, *model);
        paint.emplace(surface.table->viewport(), [] { return true; });
        paint->clock = clock;
        spinUntil([&] { return paint->end.has_value(); });
        f.open = double(*paint->end) / 1e6;
    }
    return f;
}

/// Every cycle's figures by arm and engine ("instant" or "real").
std::map<std::string, std::map<Arm, std::vector<Figures>>> results;

void runCycle(benchmark::State& state, Arm arm, bool real) {
    std::shared_ptr<const ImageProcessingEngine> engine;
    if (real)
        engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
    else
        engine = std::make_shared<bench::InstantEngine>();
    for (auto _ : state) {
        const Figures f = cycle(arm, engine);
        results[real ? "real" : "instant"][arm].push_back(f);
        state.counters["merge_longest"] = f.mergeLongest;
        state.counters["merge_p99"] = f.mergeP99;
        state.counters["start"] = f.start;
        state.counters["run_longest"] = f.runLongest;
        state.counters["run_p99"] = f.runP99;
        state.counters["run_wall"] = f.runWall;
        state.counters["run_cpu_main"] = f.runCpuMain;
        state.counters["run_cpu_process"] = f.runCpuProcess;
        state.counters["open"] = f.open;
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void printSummary() {
    struct Column {
        const char* name;
        double Figures::*field;
    };
    const Column columns[] = {
        {"merge_longest", &Figures::mergeLongest},
        {"merge_p99", &Figures::mergeP99},
        {"start", &Figures::start},
        {"run_longest", &Figures::runLongest},
        {"run_p99", &Figures::runP99},
        {"run_wall", &Figures::runWall},
        {"run_cpu_main", &Figures::runCpuMain},
        {"run_cpu_process", &Figures::runCpuProcess},
        {"open", &Figures::open},
    };
    for (const auto& [engine, arms] : results) {
        std::printf("\n%s engine, medians in ms (ratio to the peer)\n%-16s", engine.c_str(), "");
        for (Arm arm : {Arm::model, Arm::peer, Arm::window}) std::printf("%18s", nameOf(arm));
        std::printf("\n");
        for (const Column& c : columns) {
            std::printf("%-16s", c.name);
            std::map<Arm, double> m;
            for (const auto& [arm, runs] : arms) {
                std::vector<double> v;
                for (const Figures& f : runs) v.push_back(f.*c.field);
                m[arm] = median(v);
            }
            for (Arm arm : {Arm::model, Arm::peer, Arm::window}) {
                if (!m.contains(arm)) {
                    std::printf("%18s", "-");
                } else if (arm == Arm::peer || m[Arm::peer] <= 0) {
                    std::printf("%18.1f", m[arm]);
                } else {
                    char cell[32];
                    std::snprintf(cell, sizeof cell, "%.1f (%.2fx)", m[arm], m[arm] / m[Arm::peer]);
                    std::printf("%18s", cell);
                }
            }
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (!VipsRuntime::ensureInitialized()) {
        std::fprintf(stderr, "libvips could not start\n");
        return 2;
    }
    MemoryDefaultsDomain defaults;
    app::Appearance appearance(defaults, nullptr);
    appearance.apply(app::AppAppearance::light);
    benchmark::Initialize(&argc, argv);
    (void)screens();
    // The arms alternate, run by run, so a drift of the machine touches all alike.
    for (int run = 1; run <= 3; ++run)
        for (Arm arm : {Arm::model, Arm::peer, Arm::window})
            benchmark::RegisterBenchmark(
                ("ConverterWindow/instant/" + std::string(nameOf(arm)) + "/run" + std::to_string(run)).c_str(),
                [arm](benchmark::State& state) { runCycle(state, arm, false); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    for (Arm arm : {Arm::model, Arm::peer, Arm::window})
        benchmark::RegisterBenchmark(("ConverterWindow/real/" + std::string(nameOf(arm))).c_str(),
                                     [arm](benchmark::State& state) { runCycle(state, arm, true); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
