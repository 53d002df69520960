// Not a Google Benchmark: the quality figure of bench/batch_convert.sh.
//   bench_image_quality SOURCE_DIR OUTPUT_DIR
// prints the mean PSNR (dB) of the images in OUTPUT_DIR against their sources
// in SOURCE_DIR (matched by stem) resized to the output's size with libvips
// (lanczos3, upright), both laid onto white and compared in 8-bit sRGB, or
// "lossless" when every output matches exactly.
#include "ImageProcessing/VipsRuntime.h"

#include <vips/vips8>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using vips::VImage;
namespace fs = std::filesystem;

namespace {

VImage comparable(VImage image) {
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    if (image.has_alpha())
        image = image.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
    if (image.bands() > 3) image = image.extract_band(0, VImage::option()->set("n", 3));
    return image.cast(VIPS_FORMAT_UCHAR).cast(VIPS_FORMAT_FLOAT);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !tavrelo::VipsRuntime::ensureInitialized()) {
        std::fprintf(stderr, "usage: bench_image_quality SOURCE_DIR OUTPUT_DIR\n");
        return 2;
    }
    std::map<std::string, std::string> sources;
    for (const auto& e : fs::directory_iterator(argv[1])) sources[e.path().stem().string()] = e.path().string();
    std::vector<std::string> outputs;
    for (const auto& e : fs::directory_iterator(argv[2])) outputs.push_back(e.path().string());

    std::mutex mutex;
    double sum = 0;
    int lossy = 0, exact = 0, failed = 0;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < outputs.size();) {
                try {
                    const std::string& out = outputs[i];
                    const auto source = sources.find(fs::path(out).stem().string());
                    if (source == sources.end()) throw vips::VError("no source");
                    const VImage o = VImage::new_from_file(out.c_str());
                    const VImage ref =
                        VImage::thumbnail(source->second.c_str(), o.width(),
                                          VImage::option()->set("height", o.height())->set("size", VIPS_SIZE_FORCE));
                    const VImage d = comparable(o) - comparable(ref);
                    const double mse = (d * d).avg();
                    std::lock_guard lock(mutex);
                    if (mse <= 0) {
                        ++exact;
                    } else {
                        sum += 10 * std::log10(255.0 * 255.0 / mse);
                        ++lossy;
                    }
                } catch (const vips::VError&) {
                    std::lock_guard lock(mutex);
                    ++failed;
                }
            }
        });
    }
    for (auto& w : workers) w.join();
    // Mean over the outputs that differ from the reference; "+N" counts the exact ones.
    if (lossy == 0)
        std::printf(failed ? "n/a\n" : "exact\n");
    else
        std::printf("%.2f%s%s\n", sum / lossy, exact ? ("+" + std::to_string(exact)).c_str() : "", failed ? "*" : "");
    return 0;
}
