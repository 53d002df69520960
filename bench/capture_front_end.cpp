// The capture front end's answer to a new screenshot, for PNG screenshots of
// 2880 × 1800 and 5120 × 2880, each flat (screenshot-like) and noise (the
// worst case: PNG cannot shrink on load, the whole image is decoded):
//
// - show(record, path) to the panel's first paint, with the thumbnail's own
//   time apart (thumbnail_ms) and the longest the main thread was held up in
//   one go meanwhile (longest_stall_ms: how late a 1 ms repeating timer fired);
// - notify(record, path) to the notification service's Notify (a fake service
//   on the session bus), with the thumbnail's time and the stall alike;
// - the peer: `vipsthumbnail --size 640` on the same files;
// - the stall of an idle event loop, what the machine itself adds.
//
// Goal: no stall over 16 ms (the thumbnails run on a pool thread).
//
//   dbus-run-session -- ./build/bench/bench_capture_front_end
#include "EditorBench.h"
#include "StallMeter.h"

#include "Platform/PrivateTemporaryFiles.h"
#include "Capture/Notifications/CaptureNotifier.h"
#include "Capture/Notifications/FreedesktopNotificationCenter.h"
#include "Capture/Preview/FloatingPreviewController.h"
#include "Capture/Preview/PreviewPanel.h"
#include "Models/CaptureRecord.h"
#include "Rendering/ImageLoader.h"
#include "support/FakeNotificationServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

QImage flatScreenshot(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    QPainter p(&image);
    for (int y = 60; y + 520 < height; y += 560)
        for (int x = 40; x + 600 < width; x += 630) {
            p.fillRect(x, y, 600, 520, QColor::fromHsv((x + y) % 360, 30, 250));
            p.setPen(Qt::black);
            for (int line = 0; line < 20; ++line)
                p.drawText(x + 20, y + 30 + line * 24, QStringLiteral("Line %1 of a window with some text").arg(line));
        }
    return image;
}

QImage noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random.generate() & 0xFFFFFFu);
    }
    return image;
}

struct Fixture {
    const char* name;
    int width;
    int height;
    bool noisy;
};
const Fixture fixtures[] = {{"flat-2880x1800", 2880, 1800, false},
                            {"flat-5120x2880", 5120, 2880, false},
                            {"noise-2880x1800", 2880, 1800, true},
                            {"noise-5120x2880", 5120, 2880, true}};

bench::ScratchFolder& scratch() {
    static bench::ScratchFolder folder;
    return folder;
}

/// The fixture's PNG, written on first use.
const std::string& fileOf(int index) {
    static std::string paths[std::size(fixtures)];
    if (paths[index].empty()) {
        const Fixture& f = fixtures[index];
        paths[index] = scratch().file(std::string(f.name) + ".png");
        const QImage image = f.noisy ? noise(f.width, f.height) : flatScreenshot(f.width, f.height);
        image.save(QString::fromStdString(paths[index]), "PNG");
    }
    return paths[index];
}

/// The real libvips thumbnails, timed.
struct TimedThumbnails {
    std::atomic<qint64> lastNs{0};
    ThumbnailFunction function() {
        return [this](const std::string& path, int maxPixelSize) {
            QElapsedTimer timer;
            timer.start();
            auto image = ImageLoader::thumbnail(path, maxPixelSize);
            lastNs.store(timer.nsecsElapsed());
            return image;
        };
    }
};

/// Notes the first paint of a preview panel or anything in it.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    qint64 atNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (atNs < 0 && event->type() == QEvent::Paint) {
            for (QObject* o = watched; o; o = o->parent())
                if (qobject_cast<PreviewPanel*>(o)) {
                    atNs = clock_.nsecsElapsed();
                    break;
                }
        }
        return false;
    }

private:
    QElapsedTimer& clock_;
};

void report(benchmark::State& state, double thumbnailMs, double stallMs) {
    state.counters["thumbnail_ms"] = thumbnailMs;
    state.counters["longest_stall_ms"] = stallMs;
}

/// The panels' countdown clock: the machine's, as the application's.
const ContinuousClock& previewClock() {
    static const BootClock clock;
    return clock;
}

void warmUp() {
    static bool done = false;
    if (done) return;
    done = true;
    FloatingPreviewServices services;
    services.thumbnail = libvipsThumbnails();
    services.copyToClipboard = [](const QString&) { return true; };
    services.clock = &previewClock();
    FloatingPreviewController controller([](Uuid) {}, services);
    QElapsedTimer clock;
    clock.start();
    FirstPaint paint(clock);
    controller.show(bench::captureOf(fileOf(0), 0), fileOf(0));
    bench::spinUntil([&] { return paint.atNs >= 0; });
}

void BM_ShowToFirstPaint(benchmark::State& state) {
    const std::string& path = fileOf(static_cast<int>(state.range(0)));
    state.SetLabel(fixtures[state.range(0)].name);
    TimedThumbnails thumbnails;
    double thumbnailMs = 0, stall = 0;
    // Once untimed: fonts, symbols and the first window cost only once per process.
    warmUp();
    for (auto _ : state) {
        state.PauseTiming();
        FloatingPreviewServices services;
        services.thumbnail = thumbnails.function();
        services.copyToClipboard = [](const QString&) { return true; };
        services.reducesMotion = [] { return true; };
        services.clock = &previewClock();
        auto controller = std::make_unique<FloatingPreviewController>([](Uuid) {}, services);
        QElapsedTimer clock;
        FirstPaint paint(clock);
        bench::StallMeter meter;
        const CaptureRecord record = bench::captureOf(path, 0);
        state.ResumeTiming();
        clock.start();
        controller->show(record, path);
        bench::spinUntil([&] { return paint.atNs >= 0; });
        state.PauseTiming();
        thumbnailMs = std::max(thumbnailMs, thumbnails.lastNs.load() / 1e6);
        stall = std::max(stall, meter.longestMs());
        controller.reset();
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    report(state, thumbnailMs, stall);
}
BENCHMARK(BM_ShowToFirstPaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_NotifyToServer(benchmark::State& state) {
    const std::string& path = fileOf(static_cast<int>(state.range(0)));
    state.SetLabel(fixtures[state.range(0)].name);
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        state.SkipWithError("no session bus: run under dbus-run-session");
        return;
    }
    test::FakeNotificationServer server;
    if (!server.start()) {
        state.SkipWithError("the fake notification service could not start");
        return;
    }
    FreedesktopNotificationCenter center;
    PrivateTemporaryFiles files(scratch().file("private"));
    TimedThumbnails thumbnails;
    CaptureNotifier notifier([](Uuid) {}, center, thumbnails.function(), files);
    double thumbnailMs = 0, stall = 0;
    warmUp();
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = server.notifications().size();
        bench::StallMeter meter;
        const CaptureRecord record = bench::captureOf(path, 0);
        state.ResumeTiming();
        notifier.notify(record, path);
        bench::spinUntil([&] { return server.notifications().size() > before; });
        state.PauseTiming();
        thumbnailMs = std::max(thumbnailMs, thumbnails.lastNs.load() / 1e6);
        stall = std::max(stall, meter.longestMs());
        // The answer reaches the notifier, and the closed notification takes its thumbnail.
        bench::spinUntil([&] { return notifier.openNotifications() == 1; });
        server.close(server.notifications().back().id, 1);
        bench::spinUntil([&] { return notifier.openNotifications() == 0; });
        state.ResumeTiming();
    }
    report(state, thumbnailMs, stall);
}
BENCHMARK(BM_NotifyToServer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_PeerVipsthumbnail(benchmark::State& state) {
    const std::string& path = fileOf(static_cast<int>(state.range(0)));
    state.SetLabel(fixtures[state.range(0)].name);
    const QString out = QString::fromStdString(scratch().file("peer-%s.png"));
    for (auto _ : state) {
        QProcess vips;
        vips.start(QStringLiteral("vipsthumbnail"), {QStringLiteral("--size"), QStringLiteral("640"),
                                                     QStringLiteral("-o"), out, QString::fromStdString(path)});
        vips.waitForFinished(-1);
        if (vips.exitCode() != 0) state.SkipWithError("vipsthumbnail failed");
    }
}
BENCHMARK(BM_PeerVipsthumbnail)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_IdleStall(benchmark::State& state) {
    double stall = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        QElapsedTimer elapsed;
        elapsed.start();
        bench::spinUntil([&] { return elapsed.elapsed() >= 1000; });
        stall = std::max(stall, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = stall;
}
BENCHMARK(BM_IdleStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runEditorBenchmarks(argc, argv);
}
