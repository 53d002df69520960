/*
 * Checks which captures become tabs, in what order, and which tab is selected after the list
 * changes or a new capture arrives. Records are built with random ids and one-letter names, and
 * resulting tab lists are turned back into strings such as "fedcb" for comparison. The policy
 * functions are called with plain values, so a table row holds all the input its result depends
 * on.
 */
#include "Editing/RecentTabsPolicy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tavrelo;

namespace {

/// Records named by one letter, so expectations read as tab lists.
class Captures {
public:
    CaptureRecord make(char name, double capturedAt, CaptureSource source = CaptureSource::nativeWatcher) {
        const Uuid id = Uuid::random();
        names_[id] = name;
        return CaptureRecord(id, Date(capturedAt), StoredFileReference(std::string("/shots/") + name + ".png"),
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, source, std::nullopt);
    }
    // Throws std::out_of_range for a record whose id this object did not make, so records and
    // expectations must go through the same Captures.
    std::string namesOf(const std::vector<CaptureRecord>& records) const {
        std::string out;
        for (const auto& r : records) out += names_.at(r.id());
        return out;
    }

private:
    std::map<Uuid, char> names_;
};

TEST(RecentTabs, TabsTable) {
    Captures c;
    // Watcher captures a (oldest) to f (newest), given out of order.
    const auto a = c.make('a', 10), b = c.make('b', 20), cc = c.make('c', 30), d = c.make('d', 40), e = c.make('e', 50),
               f = c.make('f', 60);
    // Neither ascending nor descending, so a result in the right order shows that the policy sorts
    // by time.
    const std::vector<CaptureRecord> six = {cc, a, f, d, b, e};
    const auto imported = c.make('m', 1000, CaptureSource::manualImport);
    const auto opened = c.make('o', 5, CaptureSource::manualImport);
    // Two captures taken at the same instant, after an older one.
    const auto x = c.make('x', 70), y = c.make('y', 70), z = c.make('z', 65);

    struct Case {
        const char* name;
        std::vector<CaptureRecord> history;
        std::int64_t limit;
        // Ids to hide. They apply to temporaries as well as to watcher captures.
        std::unordered_set<Uuid> closed;
        std::vector<CaptureRecord> temporary;
        std::string expected;
    };
    // The limit is applied before closed ids are removed. With limit 5 the six captures are cut to
    // fedcb, and closing f leaves edcb; a does not move up to fill the gap. Temporaries follow in
    // the order given, repeats included: limit 1 keeps b, then o, m, o are appended to give
    // "bomo". For equal times the sort must be stable: z, x, y becomes "xyz", with x and y at 70
    // ahead of z at 65.
    const std::vector<Case> cases = {
        {"five newest of six, newest first", six, 5, {}, {}, "fedcb"},
        {"closing the newest shortens the list", six, 5, {f.id()}, {}, "edcb"},
        {"closing one that was cut anyway changes nothing", six, 5, {a.id()}, {}, "fedcb"},
        {"limit above the count", six, 20, {}, {}, "fedcba"},
        {"limit 0 shows temporaries only", six, 0, {opened.id()}, {imported, opened}, "m"},
        {"limit -1 shows temporaries only", six, -1, {}, {imported, opened}, "mo"},
        {"manual import in history is ignored", {imported, a, b}, 5, {}, {}, "ba"},
        {"manual import in temporary comes after watchers even when newer", {a, b}, 5, {}, {imported}, "bam"},
        {"temporaries keep their order and are not limited", {a, b}, 1, {}, {opened, imported, opened}, "bomo"},
        {"equal times keep their history order", {z, x, y}, 5, {}, {}, "xyz"},
        {"equal times keep their history order, reversed", {y, z, x}, 5, {}, {}, "yxz"},
        {"nothing at all", {}, 5, {}, {}, ""},
    };
    for (const auto& t : cases)
        EXPECT_EQ(c.namesOf(RecentTabsPolicy::tabs(t.history, t.limit, t.closed, t.temporary)), t.expected) << t.name;
}

TEST(RecentTabs, SelectionAfterNewCaptureTruthTable) {
    const Uuid current = Uuid::random();
    const Uuid fresh = Uuid::random();
    struct Case {
        bool hasCurrent, unexported, editorOpened;
        bool selectsNew;
    };
    // All eight combinations of the three flags. The new capture is selected when there is no
    // current selection, or when the editor was opened and nothing is unexported. Unexported
    // changes hold an existing selection even if the editor opened.
    const std::vector<Case> cases = {
        {false, false, false, true}, {false, false, true, true}, {false, true, false, true}, {false, true, true, true},
        {true, false, false, false}, {true, false, true, true},  {true, true, false, false}, {true, true, true, false},
    };
    for (const auto& t : cases) {
        const Uuid got = RecentTabsPolicy::selectionAfterNewCapture(
            t.hasCurrent ? std::optional<Uuid>(current) : std::nullopt, t.unexported, fresh, t.editorOpened);
        EXPECT_EQ(got, t.selectsNew ? fresh : current)
            << "current " << t.hasCurrent << " unexported " << t.unexported << " opened " << t.editorOpened;
    }
}

TEST(RecentTabs, ValidatedSelectionTable) {
    Captures c;
    const auto a = c.make('a', 1), b = c.make('b', 2), cc = c.make('c', 3), d = c.make('d', 4), e = c.make('e', 5);
    const std::vector<Uuid> abcd = {a.id(), b.id(), cc.id(), d.id()};
    struct Case {
        const char* name;
        std::optional<Uuid> selection;
        std::vector<CaptureRecord> tabs;
        std::vector<Uuid> previous;
        std::optional<Uuid> expected;
    };
    // A vanished selection is replaced by searching the previous order, first forwards from its
    // old place, then backwards, and the first tab is the last resort. With a gone and tabs d, c,
    // the search passes b and finds c, although d is the first tab. In the last row c stands at
    // positions 0 and 3; searching from the first gives a, while searching from the second would
    // give d.
    const std::vector<Case> cases = {
        {"still a tab", b.id(), {a, b, d}, abcd, b.id()},
        {"vanished: the next one after it", cc.id(), {a, b, d}, abcd, d.id()},
        {"vanished and nothing after: the nearest before", cc.id(), {a, b}, abcd, b.id()},
        {"nothing of the old order survives: first tab", cc.id(), {e}, abcd, e.id()},
        {"skips vanished ones after it", a.id(), {d, cc}, abcd, cc.id()},
        {"skips vanished ones before it", d.id(), {a}, abcd, a.id()},
        {"no tabs, selection present", b.id(), {}, abcd, std::nullopt},
        {"no tabs, no selection", std::nullopt, {}, abcd, std::nullopt},
        {"no selection: first tab", std::nullopt, {d, a}, abcd, d.id()},
        {"selection not in the old order: first tab", e.id(), {d, a}, abcd, d.id()},
        {"first occurrence counts", cc.id(), {a, d}, {cc.id(), a.id(), b.id(), cc.id(), d.id()}, a.id()},
    };
    for (const auto& t : cases)
        EXPECT_EQ(RecentTabsPolicy::validatedSelection(t.selection, t.tabs, t.previous), t.expected) << t.name;
}

} // namespace
