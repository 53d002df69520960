#include "ImageProcessing/VipsRuntime.h"

#include "Logging/Log.h"

#include <gmodule.h>
#include <malloc.h>
#include <vips/vips.h>
#include <vips/vips8>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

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

/// Starts libvips with the one module we use. libvips loads every module in
/// its module folder while starting: ImageMagick, poppler, OpenSlide and
/// JPEG XL, whose loaders are refused anyway, would only add their libraries'
/// code and start-up to the process (about 4 MB resident of the 6 MB that
/// starting adds). It looks for that folder under $VIPSHOME when set, so
/// while starting VIPSHOME names a folder that holds none and can never be
/// made (nothing can be created in /proc); then the HEIF module, which HEIC
/// and AVIF reading and writing need, is loaded from the real folder.
int startWithHeifModuleOnly() {
    const char* previous = std::getenv("VIPSHOME");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("VIPSHOME", "/proc/tavrelo-no-modules", 1);
    const int result = VIPS_INIT("tavrelo");
    if (saved)
        ::setenv("VIPSHOME", saved->c_str(), 1);
    else
        ::unsetenv("VIPSHOME");
    if (result != 0) return result;
    vips_error_clear(); // the missing module folder
    const std::string heif = std::string(TAVRELO_VIPS_LIBDIR) + "/vips-modules-" + std::to_string(VIPS_MAJOR_VERSION) +
                             "." + std::to_string(VIPS_MINOR_VERSION) + "/vips-heif.so";
    // The module's own initialiser registers its loader and saver and keeps
    // it loaded for good.
    if (!g_module_open(heif.c_str(), G_MODULE_BIND_LAZY))
        qCWarning(Log::conversion(), "libvips' HEIF module could not be loaded: %s", g_module_error());
    return 0;
}

/// Conversions side by side allocate and free buffers of megabytes on many
/// threads. glibc raises its mmap threshold to the largest block freed so far
/// (up to 32 MB), after which such buffers come from the heap arenas and stay
/// resident when freed, and it gives every busy thread an arena of its own: a
/// batch of eight kept a quarter more memory resident than it used. A fixed
/// threshold keeps large buffers mapped (returned to the system when freed),
/// and two arenas keep the freed small blocks in few places. Set once, before
/// libvips starts its threads.
void limitRetainedHeap() {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
}

void initialize(RuntimeState& s) {
    limitRetainedHeap();
    // Before the start-up, which may warn already (a module that cannot load).
    g_log_set_handler("VIPS",
                      static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                                  G_LOG_LEVEL_DEBUG),
                      logLibvipsMessage, nullptr);
    if (startWithHeifModuleOnly() != 0) {
        qCCritical(Log::conversion(), "libvips could not start: %s", vips_error_buffer());
        vips_error_clear();
        return;
    }
    // Blocking marks the classes registered so far: it comes after the module.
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

void VipsRuntime::require() {
    if (!ensureInitialized()) throw vips::VError("libvips is not available");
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

std::string VipsRuntime::libraryVersion() {
    // A constant of the library: reading it starts nothing.
    return vips_version_string();
}

} // namespace tavrelo
