#include "ImageProcessing/VipsRuntime.h"

#include "Logging/Log.h"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace tavrelo {

namespace {

struct AcceptedLoader {
    const char* nickname;  ///< the file loader's nickname
    const char* baseClass; ///< the class all its variants derive from
};

// One entry per accepted format; the base class covers the file, buffer and
// source variants.
constexpr std::array<AcceptedLoader, 6> kAcceptedLoaders{{
    {"pngload", "VipsForeignLoadPng"},
    {"jpegload", "VipsForeignLoadJpeg"},
    {"webpload", "VipsForeignLoadWebp"},
    {"heifload", "VipsForeignLoadHeif"},
    {"tiffload", "VipsForeignLoadTiff"},
    {"gifload", "VipsForeignLoadNsgif"},
}};

struct RuntimeState {
    std::once_flag once;
    bool ready = false;
    std::mutex concurrencyMutex;
    int defaultConcurrency = 1; ///< what libvips chose for itself at start
    int announcedPipelines = 0;
};

RuntimeState& state() {
    static RuntimeState s;
    return s;
}

/// libvips warns about what it meets in the files it reads ("unknown EXIF
/// resolution unit" and the like). Those files come from outside and are judged
/// by their callers; the warnings are kept for whoever debugs a conversion, not
/// written to the terminal.
void logLibvipsMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
    qCDebug(Log::conversion(), "libvips: %s", message ? message : "");
}

void initialize(RuntimeState& s) {
    // Before the start-up, which may warn already (a module that cannot load).
    g_log_set_handler("VIPS",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                  G_LOG_LEVEL_DEBUG),
                      logLibvipsMessage, nullptr);
    if (VIPS_INIT("tavrelo") != 0) {
        qCCritical(Log::conversion(), "libvips could not start: %s", vips_error_buffer());
        vips_error_clear();
        return;
    }
    vips_block_untrusted_set(TRUE);
    // Refuse every loader, then let the accepted ones through again.
    vips_operation_block_set("VipsForeignLoad", TRUE);
    for (const auto& loader : kAcceptedLoaders) vips_operation_block_set(loader.baseClass, FALSE);
    vips_cache_set_max(0);
    s.defaultConcurrency = std::max(1, vips_concurrency_get());
    s.ready = true;
}

void applyConcurrency(RuntimeState& s) {
    vips_concurrency_set(s.announcedPipelines > 0 ? VipsRuntime::threadShare(s.defaultConcurrency, s.announcedPipelines)
                                                  : s.defaultConcurrency);
}

} // namespace

bool VipsRuntime::ensureInitialized() {
    auto& s = state();
    std::call_once(s.once, [&s] { initialize(s); });
    return s.ready;
}

std::string_view VipsRuntime::fileLoaderOf(std::string_view name) {
    for (std::string_view variant : {"_buffer", "_source"}) {
        if (name.size() > variant.size() && name.ends_with(variant)) {
            name.remove_suffix(variant.size());
            break;
        }
    }
    return name;
}

bool VipsRuntime::isAllowedLoader(std::string_view nickname) {
    const std::string_view name = fileLoaderOf(nickname);
    return std::any_of(kAcceptedLoaders.begin(), kAcceptedLoaders.end(),
                       [name](const AcceptedLoader& l) { return name == l.nickname; });
}

const std::vector<std::string>& VipsRuntime::allowedLoaders() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& l : kAcceptedLoaders) out.emplace_back(l.nickname);
        return out;
    }();
    return names;
}

int VipsRuntime::threadsPerPipeline() {
    if (!ensureInitialized()) return 1;
    return vips_concurrency_get();
}

int VipsRuntime::threadShare(int cores, int pipelines) {
    if (pipelines < 1) return std::max(cores, 1);
    return std::max(1, cores / pipelines);
}

VipsRuntime::ParallelPipelines::ParallelPipelines(int count) : count_(std::max(count, 0)) {
    if (!ensureInitialized()) return;
    auto& s = state();
    std::lock_guard lock(s.concurrencyMutex);
    s.announcedPipelines += count_;
    applyConcurrency(s);
}

VipsRuntime::ParallelPipelines::~ParallelPipelines() {
    if (!ensureInitialized()) return;
    auto& s = state();
    std::lock_guard lock(s.concurrencyMutex);
    s.announcedPipelines -= count_;
    applyConcurrency(s);
}

} // namespace tavrelo
