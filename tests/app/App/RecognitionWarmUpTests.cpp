// The recognition warm-up starts at the first selection of a tab whose image
// has loaded, and only then: an editor opened with nothing in it, a tab still
// loading and a tab whose image is gone start nothing. Closing the window lets
// the recogniser go, and the next shown window warms it up again.
#include "App/RecognitionWarmUp.h"

#include "app/Editor/EditorModelHarness.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

TEST(RecognitionWarmUp, StartsOnceAtTheFirstSelectedTabWhoseImageLoaded) {
    test::EditorHarness h;
    RecognitionWarmUp warmUp(*h.model, h.recognition);

    // The editor opened at launch with no tab.
    h.reload();
    h.idle();
    EXPECT_EQ(h.recognition.warmUps, 0);

    // A tab whose image is gone: selected, its load fails.
    const CaptureRecord gone = h.addRecord(300, h.dir.file("gone.png"));
    h.reload();
    h.selectLoaded(gone.id());
    h.idle();
    ASSERT_EQ(h.model->currentLoadState(), ImageLoadState::unavailable);
    EXPECT_EQ(h.recognition.warmUps, 0);

    // Selected while its image is still decoding: not yet.
    const CaptureRecord first = h.addCapture(200);
    const CaptureRecord second = h.addCapture(100);
    h.reload();
    h.images.close();
    h.model->select(first.id());
    ASSERT_TRUE(test::runUntil([&] { return h.images.decodesStarted() > h.images.decodesFinished(); }));
    test::settle();
    EXPECT_EQ(h.model->currentLoadState(), ImageLoadState::loading);
    EXPECT_EQ(h.recognition.warmUps, 0);
    EXPECT_FALSE(warmUp.started());

    // The load ends with the tab still selected: now.
    h.images.open();
    ASSERT_TRUE(test::runUntil([&] { return h.model->currentLoadState() == ImageLoadState::loaded; }));
    test::settle();
    EXPECT_EQ(h.recognition.warmUps, 1);
    EXPECT_TRUE(warmUp.started());

    // Later selections of loaded tabs start nothing more.
    h.selectLoaded(second.id());
    h.selectLoaded(first.id());
    h.idle();
    EXPECT_EQ(h.recognition.warmUps, 1);
    // The warm-up is no recognition.
    EXPECT_TRUE(h.recognition.textCalls.empty());
    EXPECT_TRUE(h.recognition.regionsCalls.empty());
}

TEST(RecognitionWarmUp, AnImageThatLoadedBeforeItsTabWasSelectedStartsItAtTheSelection) {
    test::EditorHarness h;
    const CaptureRecord first = h.addCapture(200);
    const CaptureRecord second = h.addCapture(100);
    h.reload();
    h.selectLoaded(first.id());
    h.idle();
    h.model->select(std::nullopt);
    test::settle();
    // Made after the image was in memory and with no tab selected.
    RecognitionWarmUp warmUp(*h.model, h.recognition);
    test::settle();
    EXPECT_EQ(h.recognition.warmUps, 0);
    h.model->select(first.id());
    test::settle();
    EXPECT_EQ(h.recognition.warmUps, 1);
    h.selectLoaded(second.id());
    EXPECT_EQ(h.recognition.warmUps, 1);
}

TEST(RecognitionWarmUp, TheWindowsCloseReleasesTheRecogniserAndTheNextShowWarmsItAgain) {
    test::EditorHarness h;
    RecognitionWarmUp warmUp(*h.model, h.recognition);
    const CaptureRecord capture = h.addCapture(100);
    h.reload();

    // Closed before anything was warmed: nothing to let go.
    h.model->windowDidClose();
    test::settle();
    EXPECT_EQ(h.recognition.releases, 0);

    h.model->windowDidShow();
    h.selectLoaded(capture.id());
    h.idle();
    ASSERT_EQ(h.recognition.warmUps, 1);

    h.model->windowDidClose();
    test::settle();
    EXPECT_EQ(h.recognition.releases, 1);
    EXPECT_FALSE(warmUp.started());

    // Shown again: the selected tab's image loads once more and warms it.
    h.model->windowDidShow();
    ASSERT_TRUE(test::runUntil([&] { return h.model->currentLoadState() == ImageLoadState::loaded; }));
    test::settle();
    EXPECT_EQ(h.recognition.warmUps, 2);
    h.model->windowDidClose();
    test::settle();
    EXPECT_EQ(h.recognition.releases, 2);
}

} // namespace
