// Intake latency under a burst of screenshots: a generator thread writes K PNG
// files of about 300 KB into the watched folder (every fourth in two chunks
// 100 ms apart) and notes when it closed each; the intake, with the
// application's values (latency 0.2 s, stability 0.35 s, at most 20 s), notes
// when each accepted event reached its consumer. Reported per run: latency
// p50/p95/max from close to event, files missed (must be 0), CPU seconds of
// everything but the generator, and the time one validation of such a file
// takes. The floor is one stability interval plus validation.
//
//   ./build/bench/bench_intake_burst
#include "CaptureMonitor/CaptureIntakeService.h"
#include "CaptureMonitor/ImageFileValidator.h"
#include "ImageProcessing/VipsRuntime.h"
#include "Platform/InotifyFolderWatcher.h"

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <thread>

using namespace tavrelo;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

/// A flat 1920x1080 canvas with a noisy patch, encoded as PNG: about 300 KB,
/// the size and decode cost of a desktop screenshot.
const std::string& screenshotPng() {
    static const std::string bytes = [] {
        VipsRuntime::ensureInitialized();
        vips::VImage canvas = vips::VImage::black(1920, 1080, vips::VImage::option()->set("bands", 3)) + 230;
        vips::VImage noise = vips::VImage::gaussnoise(330, 330, vips::VImage::option()->set("sigma", 60));
        noise = vips::VImage::bandjoin(std::vector<vips::VImage>{noise, noise.rot90(), noise.rot180()});
        vips::VImage image = canvas.insert(noise, 200, 150).cast(VIPS_FORMAT_UCHAR);
        void* data = nullptr;
        size_t size = 0;
        image.write_to_buffer(".png", &data, &size);
        std::string out(static_cast<const char*>(data), size);
        g_free(data);
        return out;
    }();
    return bytes;
}

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

void writeAll(const std::string& path, std::string_view bytes, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Burst {
    std::mutex mutex;
    std::map<std::string, SteadyClock::time_point> closed;   ///< by path
    std::map<std::string, SteadyClock::time_point> accepted; ///< by path
    int otherEvents = 0;
    double generatorCpu = 0;
};

/// Writes the burst; files due for their second half are finished 100 ms
/// after their first.
void generate(const std::string& folder, int count, Burst& burst) {
    const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
    const std::string& png = screenshotPng();
    const std::size_t half = png.size() / 2;
    std::vector<std::pair<SteadyClock::time_point, std::string>> secondHalves;
    const auto finishDue = [&](bool all) {
        for (auto it = secondHalves.begin(); it != secondHalves.end();) {
            if (!all && SteadyClock::now() < it->first) {
                ++it;
                continue;
            }
            if (all) std::this_thread::sleep_until(it->first);
            writeAll(it->second, std::string_view(png).substr(half), true);
            std::lock_guard lock(burst.mutex);
            burst.closed[it->second] = SteadyClock::now();
            it = secondHalves.erase(it);
        }
    };
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/Screenshot " + std::to_string(i) + ".png";
        if (i % 4 == 3) {
            writeAll(path, std::string_view(png).substr(0, half), false);
            secondHalves.emplace_back(SteadyClock::now() + 100ms, path);
        } else {
            writeAll(path, png, false);
            std::lock_guard lock(burst.mutex);
            burst.closed[path] = SteadyClock::now();
        }
        finishDue(false);
    }
    finishDue(true);
    burst.generatorCpu = cpuSeconds(RUSAGE_THREAD) - cpuBefore;
}

QCoro::Task<bool> nothingKnown(FileFingerprint) {
    co_return false;
}

QCoro::Task<void> consume(std::shared_ptr<CaptureIntakeService> service, std::string folder, Burst* burst,
                          std::atomic<bool>* started, std::stop_token stop) {
    auto events = co_await service->start(folder, std::nullopt);
    if (!events) co_return;
    started->store(true);
    while (auto event = co_await events->next(stop)) {
        std::lock_guard lock(burst->mutex);
        if (event->kind == IntakeEvent::Kind::accepted)
            burst->accepted[event->capture.path] = SteadyClock::now();
        else
            ++burst->otherEvents;
    }
}

/// Runs this thread's event loop until `done` holds or `limit` passes.
void runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto giveUp = SteadyClock::now() + limit;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || SteadyClock::now() >= giveUp) loop.quit();
    });
    tick.start(5);
    loop.exec();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

void BM_IntakeBurst(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const int existing = static_cast<int>(state.range(1));
    for (auto _ : state) {
        char pattern[] = "/tmp/tavrelo-bench-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        for (int i = 0; i < existing; ++i) writeAll(folder + "/old " + std::to_string(i) + ".png", "old", false);

        // The real validator, counted.
        auto validations = std::make_shared<std::atomic<int>>(0);
        auto validationNs = std::make_shared<std::atomic<long long>>(0);
        CaptureIntakeService::Environment environment;
        environment.validate = [validations, validationNs](const std::string& path) {
            const auto begin = SteadyClock::now();
            ImageValidation verdict = ImageFileValidator::validate(path);
            validationNs->fetch_add(
                std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - begin).count());
            validations->fetch_add(1);
            return verdict;
        };
        auto service = makeActor<CaptureIntakeService>(std::make_shared<InotifyFolderWatcher>(200ms),
                                                       CaptureIntakeService::Configuration{350ms, 20s},
                                                       CaptureIntakeService::IsKnown(&nothingKnown), environment);
        Burst burst;
        std::atomic<bool> started{false};
        std::stop_source stopConsumer;
        consume(service, folder, &burst, &started, stopConsumer.get_token());
        runUntil([&] { return started.load(); }, 10s);

        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        std::thread generator(generate, folder, count, std::ref(burst));
        runUntil(
            [&] {
                std::lock_guard lock(burst.mutex);
                return static_cast<int>(burst.accepted.size()) + burst.otherEvents >= count;
            },
            60s);
        generator.join();
        const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore - burst.generatorCpu;
        stopConsumer.request_stop();
        runUntil([] { return false; }, 50ms);
        service.reset();

        std::vector<double> latencies;
        int missed = 0;
        for (const auto& [path, closedAt] : burst.closed) {
            const auto it = burst.accepted.find(path);
            if (it == burst.accepted.end()) {
                ++missed;
                continue;
            }
            latencies.push_back(std::chrono::duration<double, std::milli>(it->second - closedAt).count());
        }
        state.counters["p50_ms"] = percentile(latencies, 0.50);
        state.counters["p95_ms"] = percentile(latencies, 0.95);
        state.counters["max_ms"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
        state.counters["missed"] = missed + static_cast<int>(count - burst.closed.size());
        state.counters["rejected"] = burst.otherEvents;
        state.counters["cpu_s"] = cpu;
        state.counters["validations"] = validations->load();
        state.counters["validating_s"] = static_cast<double>(validationNs->load()) * 1e-9;
        std::filesystem::remove_all(folder);
    }
}

void BM_ValidateScreenshot(benchmark::State& state) {
    char pattern[] = "/tmp/tavrelo-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::string path = folder + "/shot.png";
    writeAll(path, screenshotPng(), false);
    state.counters["file_kB"] = static_cast<double>(screenshotPng().size()) / 1000.0;
    for (auto _ : state) benchmark::DoNotOptimize(ImageFileValidator::validate(path));
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(BM_ValidateScreenshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntakeBurst)
    ->ArgNames({"files", "existing"})
    ->ArgsProduct({{1, 10, 50, 200}, {0, 5000}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
