/*
 * Checks that a libvips computation can be ended through a std::stop_token, during the work or
 * before it starts, and that it completes when no stop comes. Three tests attach an EvaluationStop
 * to a memory target and then write a lazy image into it, so the pixels are computed inside that
 * write and the stop has work to interrupt. The last test covers the same promise for
 * copyMemoryUnlessStopped, which reports a stop by throwing.
 */
#include "ImageProcessing/VipsStop.h"

#include "ImageProcessing/VipsRuntime.h"
#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using vips::VImage;

namespace {

/// A lazy image of `side` × `side` pixels, computed strip by strip when written.
VImage lazyImage(int side) {
    // Band 0 of xyz holds the x coordinate, so the pixel at x = 10 becomes 10 * 3 + 7 = 37, the
    // value the tests look for. The cast clips larger results to 255.
    return (VImage::xyz(side, side)[0] * 3 + 7).cast(VIPS_FORMAT_UCHAR);
}

/// What the test's own progress handler saw: reports, and the pixels done at the last one.
struct Progress {
    int reports = 0;
    guint64 done = 0;
    guint64 total = 0;
    std::stop_source* stopAtFirstReport = nullptr;

    static void onEval(VipsImage*, VipsProgress* progress, void* self) {
        auto* seen = static_cast<Progress*>(self);
        ++seen->reports;
        seen->done = progress->npels;
        seen->total = progress->tpels;
        if (seen->stopAtFirstReport) seen->stopAtFirstReport->request_stop();
    }
};

class EvaluationStopTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(VipsRuntime::ensureInitialized()); }
};

TEST_F(EvaluationStopTest, AStopDuringTheComputationEndsItAtTheNextStrip) {
    std::stop_source stop;
    VImage target = VImage::new_memory();
    Progress seen{.stopAtFirstReport = &stop};
    // Connected first: the stop is asked for from within the first report, as
    // a quit would while strips are being computed.
    vips_image_set_progress(target.get_image(), TRUE);
    // GLib runs handlers in the order they were connected, so the stop is already requested when a
    // later handler gets the same report.
    g_signal_connect(target.get_image(), "eval", G_CALLBACK(&Progress::onEval), &seen);
    const EvaluationStop watch(target, stop.get_token());

    EXPECT_NE(vips_image_write(lazyImage(4000).get_image(), target.get_image()), 0);
    // The failed write leaves its message in libvips's error buffer, where it would carry over
    // into later tests.
    vips_error_clear();
    EXPECT_TRUE(watch.stopped());
    EXPECT_GE(seen.reports, 1);
    EXPECT_LT(seen.done, seen.total) << "ended before every pixel was computed";
}

TEST_F(EvaluationStopTest, AStopAskedForBeforeTheComputationEndsItAtItsStart) {
    std::stop_source stop;
    stop.request_stop();
    VImage target = VImage::new_memory();
    const EvaluationStop watch(target, stop.get_token());
    EXPECT_NE(vips_image_write(lazyImage(2000).get_image(), target.get_image()), 0);
    vips_error_clear();
    EXPECT_TRUE(watch.stopped());
}

TEST_F(EvaluationStopTest, WithoutAStopTheComputationRunsToItsEnd) {
    std::stop_source stop;
    // One token has a source that is not asked to stop, the other has no stop state at all; both
    // must let the write finish.
    for (const std::stop_token& token : {stop.get_token(), std::stop_token()}) {
        VImage target = VImage::new_memory();
        const EvaluationStop watch(target, token);
        ASSERT_EQ(vips_image_write(lazyImage(500).get_image(), target.get_image()), 0);
        EXPECT_FALSE(watch.stopped());
        EXPECT_EQ(target.getpoint(10, 0).at(0), 37);
    }
}

TEST_F(EvaluationStopTest, ACopyInMemoryEndsAtTheStopOrHasEveryPixel) {
    std::stop_source stop;
    const VImage copy = copyMemoryUnlessStopped(lazyImage(300), stop.get_token());
    EXPECT_EQ(copy.width(), 300);
    EXPECT_EQ(copy.getpoint(10, 0).at(0), 37);
    stop.request_stop();
    EXPECT_THROW((void)copyMemoryUnlessStopped(lazyImage(300), stop.get_token()), vips::VError);
    vips_error_clear();
}

} // namespace
