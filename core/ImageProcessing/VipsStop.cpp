/*
 * Ends a running libvips evaluation early once a std::stop_token is triggered. The constructor
 * hooks one static callback to two progress signals of the target image, and the callback turns a
 * requested stop into that image's kill flag. The destructor unhooks it, because the signals hold
 * a raw pointer to the watcher.
 */
#include "ImageProcessing/VipsStop.h"

namespace tavrelo {

EvaluationStop::EvaluationStop(const vips::VImage& target, std::stop_token stop)
    : target_(target), stop_(std::move(stop)) {
    if (!stop_.stop_possible() || target_.get_image() == nullptr) return;
    // Progress reports are made, and the kill flag read, on the thread that
    // runs the computation: the flag is only ever touched there.
    vips_image_set_progress(target_.get_image(), TRUE);
    preevalHandler_ = g_signal_connect(target_.get_image(), "preeval", G_CALLBACK(&EvaluationStop::check), this);
    evalHandler_ = g_signal_connect(target_.get_image(), "eval", G_CALLBACK(&EvaluationStop::check), this);
}

EvaluationStop::~EvaluationStop() {
    // Zero means never connected, as after the constructor's early return.
    if (evalHandler_ != 0) g_signal_handler_disconnect(target_.get_image(), evalHandler_);
    if (preevalHandler_ != 0) g_signal_handler_disconnect(target_.get_image(), preevalHandler_);
}

void EvaluationStop::check(VipsImage* image, VipsProgress*, void* self) {
    auto* watch = static_cast<EvaluationStop*>(self);
    if (!watch->stop_.stop_requested()) return;
    watch->stopped_ = true;
    vips_image_set_kill(image, TRUE);
}

vips::VImage copyMemoryUnlessStopped(const vips::VImage& image, std::stop_token stop) {
    vips::VImage memory = vips::VImage::new_memory();
    const EvaluationStop watch(memory, std::move(stop));
    if (vips_image_write(image.get_image(), memory.get_image()) != 0) throw vips::VError();
    return memory;
}

} // namespace tavrelo
