#pragma once
// A conversion engine that reads and writes nothing, for tests of what drives
// one. Its formats are set by the test; its conversions and encodes finish at
// once, or, with `gated`, wait until the test opens their source's gate. A
// conversion released after its stop was requested reports cancelled, unless
// its source is marked as past its last check.

#include "ImageProcessing/ImageProcessingEngine.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrelo::test {

class FakeImageEngine : public ImageProcessingEngine {
public:
    explicit FakeImageEngine(std::set<ImageFormat> outputs = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp},
                             bool gated = false)
        : outputs_(std::move(outputs)), gated_(gated) {}

    std::set<ImageFormat> supportedInputFormats() const override { return {ImageFormat::png, ImageFormat::jpeg}; }
    std::set<ImageFormat> supportedOutputFormats() const override { return outputs_; }

    Expected<ConversionResult, ConversionError> convert(const std::string& source, const ConversionOptions&,
                                                        const std::string& destination,
                                                        std::stop_token stop) const override {
        passGate(source);
        if (stop.stop_requested()) {
            std::lock_guard lock(mutex_);
            if (!pastLastCheck_.contains(source)) {
                sawStop_.insert(source);
                return unexpected(ConversionError::cancelled());
            }
        }
        if (isFailing(source)) return unexpected(ConversionError::unreadableInput());
        return ConversionResult{source, destination, 10, 4, Size{1, 1}, {}};
    }

    Expected<EncodedImage, ConversionError> encode(const std::string& source, const ConversionOptions& options,
                                                   std::stop_token) const override {
        {
            std::lock_guard lock(mutex_);
            encodedOptions_.push_back(options);
        }
        passGate(source);
        if (isFailing(source)) return unexpected(ConversionError::unreadableInput());
        if (throwing_) throw std::runtime_error("unexpected");
        return EncodedImage{"encoded", options.outputFormat, Size{1, 1}, {}};
    }

    void open(const std::string& source) {
        std::lock_guard lock(mutex_);
        open_.insert(source);
        changed_.notify_all();
    }
    void failing(const std::string& source) {
        std::lock_guard lock(mutex_);
        failing_.insert(source);
    }
    /// Encodes then throw something other than a conversion error.
    void throwing() { throwing_ = true; }
    /// Waits until a conversion or an encode of `source` has begun.
    void waitEntered(const std::string& source) const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_.contains(source); });
    }
    bool sawStop(const std::string& source) const {
        std::lock_guard lock(mutex_);
        return sawStop_.contains(source);
    }
    void pastLastCheck(const std::string& source) {
        std::lock_guard lock(mutex_);
        pastLastCheck_.insert(source);
    }
    bool entered(const std::string& source) const {
        std::lock_guard lock(mutex_);
        return entered_.contains(source);
    }
    /// The options of every encode, in call order.
    std::vector<ConversionOptions> encodedOptions() const {
        std::lock_guard lock(mutex_);
        return encodedOptions_;
    }

private:
    void passGate(const std::string& source) const {
        std::unique_lock lock(mutex_);
        entered_.insert(source);
        changed_.notify_all();
        if (gated_) changed_.wait(lock, [&] { return open_.contains(source); });
    }
    bool isFailing(const std::string& source) const {
        std::lock_guard lock(mutex_);
        return failing_.contains(source);
    }

    std::set<ImageFormat> outputs_;
    bool gated_;
    std::atomic<bool> throwing_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::set<std::string> entered_, sawStop_;
    mutable std::vector<ConversionOptions> encodedOptions_;
    std::set<std::string> open_, failing_, pastLastCheck_;
};

} // namespace tavrelo::test
