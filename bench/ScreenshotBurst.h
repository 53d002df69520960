#pragma once
// What the burst benchmarks share: a screenshot-sized PNG, two generators that
// put a burst of them into a folder on a thread of their own, noting when each
// file was complete there (written in place, every fourth in two chunks 100 ms
// apart, and noted at its close; or written under a dot name and renamed in at
// a steady pace, and noted at its rename), the latency figures from that
// moment to the event, and CPU time.

#include "ImageProcessing/VipsRuntime.h"

#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace tavrelo::bench {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

/// A flat 1920x1080 canvas with a noisy patch, encoded as PNG: about 300 KB,
/// the size and decode cost of a desktop screenshot.
inline const std::string& screenshotPng() {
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

inline double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec * 1e-6;
}

inline void writeAll(const std::string& path, std::string_view bytes, bool append) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Burst {
    std::mutex mutex;
    std::map<std::string, SteadyClock::time_point> closed;   ///< by path, when the file was complete in the folder
    std::map<std::string, SteadyClock::time_point> accepted; ///< by path, when its first event reached the consumer
    int duplicated = 0;                                      ///< events for a path that had one already
    int otherEvents = 0;
    double generatorCpu = 0;

    /// Notes the event of a captured file; call with `mutex` held.
    void arrived(const std::string& path) {
        if (!accepted.emplace(path, SteadyClock::now()).second) ++duplicated;
    }
};

/// Puts `count` files into a folder and notes in the burst when each was complete.
using Generator = std::function<void(const std::string& folder, int count, Burst& burst)>;

/// Writes the burst; files due for their second half are finished 100 ms
/// after their first.
inline void generate(const std::string& folder, int count, Burst& burst) {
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

/// Each file written in full under a dot name (which the intake passes over)
/// and renamed in, one every `spacing`, as screenshot tools save.
inline Generator renamedIn(std::chrono::milliseconds spacing) {
    return [spacing](const std::string& folder, int count, Burst& burst) {
        const double cpuBefore = cpuSeconds(RUSAGE_THREAD);
        const std::string& png = screenshotPng();
        const auto begin = SteadyClock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(begin + i * spacing);
            const std::string name = "Screenshot " + std::to_string(i) + ".png";
            const std::string hidden = folder + "/." + name, path = folder + "/" + name;
            writeAll(hidden, png, false);
            std::filesystem::rename(hidden, path);
            std::lock_guard lock(burst.mutex);
            burst.closed[path] = SteadyClock::now();
        }
        burst.generatorCpu = cpuSeconds(RUSAGE_THREAD) - cpuBefore;
    };
}

/// Runs this thread's event loop until `done` holds or `limit` passes.
inline void runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto giveUp = SteadyClock::now() + limit;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || SteadyClock::now() >= giveUp) loop.quit();
    });
    tick.start(5);
    loop.exec();
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

/// Puts the burst into `folder`, whose consumer is already listening, and
/// runs this thread's event loop until every file had its event (at most
/// 60 s), then `linger` longer, so an event that comes twice is seen. Gives
/// the CPU seconds of everything but the generator.
inline double runBurst(const std::string& folder, int count, Burst& burst, const Generator& generator = generate,
                       std::chrono::milliseconds linger = 0ms) {
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    std::thread writer(generator, folder, count, std::ref(burst));
    runUntil(
        [&] {
            std::lock_guard lock(burst.mutex);
            return static_cast<int>(burst.accepted.size()) + burst.otherEvents >= count;
        },
        60s);
    if (linger > 0ms) runUntil([] { return false; }, linger);
    writer.join();
    return cpuSeconds(RUSAGE_SELF) - cpuBefore - burst.generatorCpu;
}

/// Latency p50/p95/max from the file's completion to its event, and files whose event never came.
inline void reportLatencies(benchmark::State& state, const Burst& burst, int count) {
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
    state.counters["missed"] = missed + static_cast<int>(count - static_cast<int>(burst.closed.size()));
    state.counters["duplicated"] = burst.duplicated;
    state.counters["rejected"] = burst.otherEvents;
}

} // namespace tavrelo::bench
