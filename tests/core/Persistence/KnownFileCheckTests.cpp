/*
 * Exercises the callable built by knownFileCheck: it relays the answer of containsRecord, turns
 * both an error result and an exception into false, and shares ownership of the history.
 * ScriptedHistory supplies the outcomes through its mode, and its counter shows how many calls got
 * through to it.
 */
#include "Persistence/HistoryRepository.h"

#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tavrelo;
using test::run;

namespace {

/// Knows one fingerprint; can be told to fail its lookup or to throw.
struct ScriptedHistory : HistoryRepository {
    enum class Mode { answer, fail, throwing } mode = Mode::answer;
    FileFingerprint known{9, Date(3), 4};
    int lookups = 0;

    Result<std::vector<CaptureRecord>> allRecords() override { co_return std::vector<CaptureRecord>{}; }
    Result<std::vector<CaptureRecord>> recentRecords(int) override { co_return std::vector<CaptureRecord>{}; }
    Result<void> upsert(CaptureRecord) override { co_return Expected<void, PersistenceError>{}; }
    Result<void> removeRecord(Uuid) override { co_return Expected<void, PersistenceError>{}; }
    Result<bool> containsRecord(FileFingerprint fingerprint) override {
        ++lookups;
        if (mode == Mode::throwing) throw std::runtime_error("lookup exploded");
        if (mode == Mode::fail) co_return unexpected(PersistenceError{PersistenceError::Cause::notWritable, EIO, ""});
        co_return fingerprint == known;
    }
};

TEST(KnownFileCheck, AnswersFromTheHistoryAndFalseWhenTheLookupFails) {
    auto history = std::make_shared<ScriptedHistory>();
    auto isKnown = knownFileCheck(history);
    EXPECT_TRUE(run(isKnown(history->known)));
    // Differs from the known fingerprint only in the last field, 5 instead of 4, so comparing just
    // part of it would fail here.
    EXPECT_FALSE(run(isKnown(FileFingerprint{9, Date(3), 5})));
    history->mode = ScriptedHistory::Mode::fail;
    EXPECT_FALSE(run(isKnown(history->known)));
    history->mode = ScriptedHistory::Mode::throwing;
    EXPECT_FALSE(run(isKnown(history->known)));
    // Failing and throwing calls count too, so their false comes from a lookup that was tried.
    EXPECT_EQ(history->lookups, 4);
}

TEST(KnownFileCheck, KeepsTheHistoryAliveWhileTheCheckExists) {
    std::weak_ptr<ScriptedHistory> weak;
    KnownFileCheck isKnown;
    {
        auto history = std::make_shared<ScriptedHistory>();
        weak = history;
        isKnown = knownFileCheck(history);
    }
    // The local shared_ptr is gone by now, so only a strong reference inside isKnown can keep the
    // object alive.
    ASSERT_FALSE(weak.expired());
    EXPECT_TRUE(run(isKnown(FileFingerprint{9, Date(3), 4})));
}

} // namespace
