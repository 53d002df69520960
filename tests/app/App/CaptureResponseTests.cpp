/*
 * Checks how the application answers a new capture and how it changes the action that decides
 * this. For the responder, a recorder turns each callback into a word in one list, so a comparison
 * covers which calls were made, their order and the absence of others. For the setter, a held
 * permission answer lets a test suspend one change in the middle and make another meanwhile. Both
 * classes receive their effects as callbacks, so no editor, preview or notifier is involved.
 */
#include "App/CaptureResponse.h"

#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QTimer>

#include <string>
#include <vector>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Only the path matters to these tests; the ID is random and the optional details stay empty.
CaptureRecord recordAt(const std::string& path) {
    return CaptureRecord(Uuid::random(), Date::now(), StoredFileReference(path), std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, CaptureSource::nativeWatcher, std::nullopt);
}

/// Every call the responder made, in order, as words.
struct Recorder {
    CaptureAction action = CaptureAction::openEditor;
    std::vector<std::string> calls;

    // The callbacks hold a pointer to this recorder, so it has to outlive the responder and must
    // not be moved in between.
    CaptureResponder responder() {
        return CaptureResponder(CaptureResponder::Actions{
            .currentAction =
                [this] {
                    // Reading the setting is recorded too, which lets the table show that catch-up
                    // captures never consult it.
                    calls.push_back("read action");
                    return action;
                },
            .showEditor = [this] { calls.push_back("show editor"); },
            .tellEditor =
                [this](const CaptureRecord&, bool opened) {
                    calls.push_back(opened ? "tell editor (opened)" : "tell editor");
                },
            .addTab = [this](const CaptureRecord&) { calls.push_back("add tab"); },
            .showPreview = [this](const CaptureRecord&, const std::string& path) { calls.push_back("preview " + path); },
            .notify = [this](const CaptureRecord&, const std::string& path) { calls.push_back("notify " + path); },
        });
    }
};

struct CallbackCase {
    CaptureAction action;
    bool catchUp;
    // Whether the event carries a file path: true gives "/found/a.png", false leaves it empty.
    bool originalPresent;
    std::vector<std::string> expected;
};

// The table covers all four actions, each live and catch-up, with and without a file, sixteen rows
// in all. A live capture with the preview action but no file, for example, still tells the editor
// and then stops, as there is nothing to preview.
TEST(CaptureResponder, DoesExactlyWhatEachActionAndKindOfCaptureAsks) {
    const std::vector<std::string> reload{"add tab"};
    const std::vector<CallbackCase> cases{
        // Catch-up captures only join the tabs, whatever the action and the file.
        {CaptureAction::openEditor, true, true, reload},
        {CaptureAction::openEditor, true, false, reload},
        {CaptureAction::floatingPreview, true, true, reload},
        {CaptureAction::floatingPreview, true, false, reload},
        {CaptureAction::notification, true, true, reload},
        {CaptureAction::notification, true, false, reload},
        {CaptureAction::none, true, true, reload},
        {CaptureAction::none, true, false, reload},
        // Live captures.
        {CaptureAction::openEditor, false, true, {"read action", "show editor", "tell editor (opened)"}},
        {CaptureAction::openEditor, false, false, {"read action", "show editor", "tell editor (opened)"}},
        {CaptureAction::floatingPreview, false, true, {"read action", "tell editor", "preview /found/a.png"}},
        {CaptureAction::floatingPreview, false, false, {"read action", "tell editor"}},
        {CaptureAction::notification, false, true, {"read action", "tell editor", "notify /found/a.png"}},
        {CaptureAction::notification, false, false, {"read action", "tell editor"}},
        {CaptureAction::none, false, true, {"read action", "tell editor"}},
        {CaptureAction::none, false, false, {"read action", "tell editor"}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        recorder.action = c.action;
        // The file the pipeline found is used as it comes: it may differ from the record's path.
        std::optional<std::string> found;
        if (c.originalPresent) found = "/found/a.png";
        recorder.responder()(PipelineEvent::Captured{recordAt("/shots/a.png"), std::nullopt, c.catchUp, found});
        EXPECT_EQ(recorder.calls, c.expected)
            << "action " << static_cast<int>(c.action) << (c.catchUp ? " catch-up" : " live")
            << (c.originalPresent ? " with its file" : " without its file");
    }
}

/// A stand-in for the notifier's permission question, answered when the test says.
struct HeldAuthorization {
    std::optional<bool> answer; ///< answered at once when set
    // One slot for each question still open, in the order asked; a test answers by writing into
    // it.
    std::vector<std::shared_ptr<std::optional<bool>>> pending;

    QCoro::Task<bool> ask() {
        if (answer) co_return *answer;
        // The slot is shared between the coroutine and the list, so it stays valid for both even
        // when the list grows and moves its elements.
        auto slot = std::make_shared<std::optional<bool>>();
        pending.push_back(slot);
        // Looks at the slot again after each one-millisecond timer. Awaiting the timer hands
        // control back to the event loop, so the test can go on and write the answer in the
        // meantime.
        while (!*slot) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(1);
            co_await timer;
        }
        co_return **slot;
    }
};

struct SetterFixture {
    HeldAuthorization authorization;
    std::optional<CaptureAction> stored = CaptureAction::floatingPreview;
    // Counts writes, since the stored value alone cannot tell one write from two of the same
    // action.
    int stores = 0;
    // Its callbacks point into this fixture and use the members declared above, so the fixture has
    // to stay in place while a change is pending.
    CaptureActionSetter setter{CaptureActionSetter::Actions{
        .requestAuthorization = [this] { return authorization.ask(); },
        .store =
            [this](CaptureAction a) {
                stored = a;
                ++stores;
            },
    }};
};

// Permission matters to the notification action alone: refused, it answers false and leaves the
// stored action alone, while a preview is stored although permission is unavailable.
TEST(CaptureActionSetter, StoresEveryActionButAnUnauthorizedNotification) {
    struct Case {
        CaptureAction action;
        bool available;
        bool expectedAnswer;
        CaptureAction expectedStored;
    };
    const std::vector<Case> cases{
        {CaptureAction::notification, false, false, CaptureAction::openEditor},
        {CaptureAction::notification, true, true, CaptureAction::notification},
        {CaptureAction::floatingPreview, false, true, CaptureAction::floatingPreview},
        {CaptureAction::none, false, true, CaptureAction::none},
        {CaptureAction::openEditor, true, true, CaptureAction::openEditor},
    };
    for (const auto& c : cases) {
        SetterFixture f;
        // Replaces the fixture's initial preview action, so the refused row can show that
        // openEditor survives.
        f.stored = CaptureAction::openEditor;
        f.authorization.answer = c.available;
        const bool answer = test::runUntilDone(f.setter.set(c.action));
        EXPECT_EQ(answer, c.expectedAnswer) << static_cast<int>(c.action) << " available " << c.available;
        EXPECT_EQ(f.stored, c.expectedStored) << static_cast<int>(c.action) << " available " << c.available;
    }
}

TEST(CaptureActionSetter, AChoiceMadeWhileTheNotificationAnswerIsPendingWins) {
    SetterFixture f;
    // Started, suspended on the held answer.
    auto slow = f.setter.set(CaptureAction::notification);
    // Waits until the first change has really asked its question; otherwise the second one might
    // not overlap with it.
    ASSERT_TRUE(test::runUntil([&] { return f.authorization.pending.size() == 1; }));
    // The second change completes while the first is still held, and is stored at once.
    EXPECT_TRUE(test::runUntilDone(f.setter.set(CaptureAction::openEditor)));
    EXPECT_EQ(f.stored, CaptureAction::openEditor);
    *f.authorization.pending[0] = true;
    // Permission was granted, yet the older change answers false because a newer choice overtook
    // it.
    EXPECT_FALSE(test::runUntilDone(std::move(slow)));
    EXPECT_EQ(f.stored, CaptureAction::openEditor);
    // The single write is the second change's; the late answer caused none.
    EXPECT_EQ(f.stores, 1);
}

} // namespace
