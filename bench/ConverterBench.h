#pragma once
// What the converter benchmarks share: a folder of small UI-like PNGs, an
// engine that answers every file at once, a heartbeat that records how long
// the main thread was held up, phase by phase, and a wait that sleeps.

#include "Converter/ConverterModel.h"

#include "ImageProcessing/ImageProcessingEngine.h"
#include "Platform/MemoryDefaultsDomain.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tavrelo::bench {

/// Records every gap between heartbeats, sorted into the phase that is current.
class Heartbeat {
public:
    using Clock = std::chrono::steady_clock;

    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { beat(); });
        last_ = Clock::now();
        timer_.start();
    }
    void phase(const std::string& name) {
        beat();
        phase_ = name;
    }
    /// A step measured around one call (it blocks the heartbeat).
    void step(const std::string& name, double ms) { gaps_[name].push_back(ms); }
    double longest(const std::string& name) const {
        const auto it = gaps_.find(name);
        return it == gaps_.end() || it->second.empty() ? 0 : *std::max_element(it->second.begin(), it->second.end());
    }
    double percentile99(const std::string& name) const {
        const auto it = gaps_.find(name);
        if (it == gaps_.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.99))];
    }
    double longestOverall() const {
        double m = 0;
        for (const auto& [name, v] : gaps_) m = std::max(m, longest(name));
        return m;
    }

private:
    void beat() {
        const auto now = Clock::now();
        gaps_[phase_].push_back(std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    std::string phase_ = "idle";
    std::map<std::string, std::vector<double>> gaps_;
};

/// Answers every file at once and writes nothing.
class InstantEngine final : public ImageProcessingEngine {
public:
    std::set<ImageFormat> supportedInputFormats() const override { return {ImageFormat::png}; }
    std::set<ImageFormat> supportedOutputFormats() const override { return {ImageFormat::png, ImageFormat::webp}; }
    Expected<ConversionResult, ConversionError> convert(const std::string& source, const ConversionOptions&,
                                                        const std::string& destination,
                                                        std::stop_token) const override {
        return ConversionResult{source, destination, 1000, 400, Size{320, 200}, {}};
    }
    Expected<EncodedImage, ConversionError> encode(const std::string&, const ConversionOptions& options,
                                                   std::stop_token) const override {
        return EncodedImage{"x", options.outputFormat, Size{320, 200}, {}};
    }
};

/// Runs the event loop, sleeping between events, until `done` holds: a
/// spinning wait would take a core from the conversions it measures.
inline void runUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start();
    loop.exec();
}

/// N small PNGs with a panel, a few "text" lines and a varying shade: sixty
/// different images, their bytes written round-robin under N names.
inline void makeScreens(const std::string& folder, int count) {
    std::vector<std::string> encoded;
    for (int i = 0; i < std::min(count, 60); ++i) {
        const double shade = 180 + i;
        vips::VImage image = vips::VImage::black(320, 200, vips::VImage::option()->set("bands", 3))
                                 .linear({1, 1, 1}, {shade, shade, shade + 5});
        vips::VImage side = vips::VImage::black(60, 200, vips::VImage::option()->set("bands", 3))
                                .linear({1, 1, 1}, {40, 44, double(i * 3)});
        image = image.insert(side, 0, 0);
        for (int line = 0; line < 6; ++line) {
            vips::VImage bar =
                vips::VImage::black(120 + (i * 7 + line * 31) % 120, 6, vips::VImage::option()->set("bands", 3));
            image = image.insert(bar, 80, 20 + line * 28);
        }
        void* buffer = nullptr;
        std::size_t size = 0;
        image.write_to_buffer(".png", &buffer, &size);
        encoded.emplace_back(static_cast<const char*>(buffer), size);
        g_free(buffer);
    }
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder + "/screen-" + std::to_string(i) + ".png", std::ios::binary);
        const std::string& bytes = encoded[std::size_t(i) % encoded.size()];
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

/// A converter model over `engine` with settings kept in memory.
inline std::unique_ptr<app::ConverterModel> makeConverterModel(std::shared_ptr<const ImageProcessingEngine> engine,
                                                               int concurrency) {
    app::ConverterModel::Services services;
    services.engine = std::move(engine);
    services.maximumConcurrency = concurrency;
    // The machine's time, as the application's.
    services.clock = std::make_shared<BootClock>();
    services.sleeper = std::make_shared<TimerSleeper>();
    return std::make_unique<app::ConverterModel>(std::move(services), std::make_shared<MemoryDefaultsDomain>());
}

} // namespace tavrelo::bench
