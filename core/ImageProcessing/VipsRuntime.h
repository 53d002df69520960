#pragma once
// The one process-wide set-up of libvips, made on first use (never at start-up).
//
// Every file we decode comes from outside: the watched folder, a drop, a
// batch. So libvips is set up once with its untrusted operations blocked and
// every loader refused except the few image formats we accept (PNG, JPEG, WebP,
// HEIF/HEIC/AVIF, TIFF, GIF): a file never reaches ImageMagick, PDF, SVG or the
// other general loaders, whatever its content claims. The operation cache is
// off: conversions and validations each see a different file, and a cached
// operation would only keep file handles and pixels alive. What libvips warns
// about the files it reads goes to the conversion log at debug level, not to
// the terminal.

#include <string>
#include <string_view>
#include <vector>

namespace tavrelo {

class VipsRuntime {
public:
    /// Initialises libvips once per process (thread-safe; later calls return
    /// at once). False when libvips could not start: callers treat that as
    /// "cannot decode" and never call into libvips.
    static bool ensureInitialized();

    /// `ensureInitialized`, for code that reports failures as `vips::VError`:
    /// throws one when libvips could not start.
    static void require();

    /// True for the loader nicknames of the accepted formats, in any of their
    /// file, buffer or source variants ("pngload", "jpegload_buffer",
    /// "heifload_source", ...), as an image's "vips-loader" field names them
    /// (`vips_foreign_find_load*` give class names: turn them into nicknames
    /// with `vips_nickname_find`). Exact and case-sensitive.
    static bool isAllowedLoader(std::string_view loaderNickname);

    /// The file loader a nickname belongs to: "pngload" for "pngload",
    /// "pngload_buffer" and "pngload_source"; any other name unchanged.
    static std::string_view fileLoaderOf(std::string_view loaderNickname);

    /// The accepted loaders' file nicknames, in a fixed order.
    static const std::vector<std::string>& allowedLoaders();

    /// The library's version ("8.14.1"), without starting it.
    static std::string libraryVersion();

    /// The number of worker threads libvips gives one image pipeline now.
    static int threadsPerPipeline();

    /// While alive, announces `count` conversions running side by side. libvips
    /// sizes each pipeline's worker threads for the whole machine; N parallel
    /// pipelines would run N times that many threads. Instead each pipeline
    /// gets its share, cores / (all announced pipelines), at least 1; when the
    /// last scope ends libvips gets its own default back. Scopes nest and may
    /// live on any thread.
    class ParallelPipelines {
    public:
        explicit ParallelPipelines(int count);
        ~ParallelPipelines();
        ParallelPipelines(const ParallelPipelines&) = delete;
        ParallelPipelines& operator=(const ParallelPipelines&) = delete;

    private:
        int count_;
    };

    /// The share of `cores` worker threads each of `pipelines` parallel
    /// pipelines gets: cores / pipelines, at least 1.
    static int threadShare(int cores, int pipelines);
};

} // namespace tavrelo
