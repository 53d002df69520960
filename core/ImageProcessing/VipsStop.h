#pragma once
// Stopping a libvips computation that is already running. A decode of a large
// image runs for seconds on a pool thread; when the program quits it must not
// be waited for. libvips reports the progress of a computation on the image it
// computes into and looks at that image's kill flag between strips: while an
// EvaluationStop lives, each of those reports looks at a std::stop_token, and
// a stop sets the flag, so the computation ends at its next strip with an
// error (a vips::VError where the C++ binding is used).

#include <vips/vips8>

#include <stop_token>

namespace tavrelo {

class EvaluationStop {
public:
    /// Watches the computation whose output is `target` (the image a sink
    /// fills, such as the output of vips_image_write()). A token that can
    /// never be stopped watches nothing.
    EvaluationStop(const vips::VImage& target, std::stop_token stop);
    ~EvaluationStop();
    EvaluationStop(const EvaluationStop&) = delete;
    EvaluationStop& operator=(const EvaluationStop&) = delete;

    /// Whether the stop ended (or will end) the computation.
    bool stopped() const { return stopped_; }

private:
    static void check(VipsImage* image, VipsProgress* progress, void* self);

    vips::VImage target_;
    std::stop_token stop_;
    unsigned long evalHandler_ = 0;
    unsigned long preevalHandler_ = 0;
    bool stopped_ = false;
};

/// `image`'s pixels computed into memory of their own, as
/// vips::VImage::copy_memory() does, ended early by `stop`. Throws
/// vips::VError, also when stopped.
vips::VImage copyMemoryUnlessStopped(const vips::VImage& image, std::stop_token stop);

} // namespace tavrelo
