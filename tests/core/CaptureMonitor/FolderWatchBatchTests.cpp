/*
 * Checks how a batch of raw folder-watch paths and flags is reduced to at most one event. A table
 * runs reduceWatchBatch against one fixed root and compares the optional event it returns. Only
 * strings are handled, so the paths need not exist. A second test pins the event equality on which
 * the table's comparisons rest.
 */
#include "CaptureMonitor/FolderWatchBatch.h"

#include <gtest/gtest.h>

using namespace tavrelo;
namespace wf = tavrelo::watchflags;

namespace {

const std::string root = "/w/shots";

// Paths and flags pair up by index but may differ in length; an expected nullopt means the batch
// yields no event.
struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::uint32_t> flags;
    std::optional<FolderWatchEvent> expected;
};

TEST(FolderWatchBatch, ReducesEachBatchToAtMostOneNotice) {
    // The rows fix a precedence: a changed root or the unmount of its volume outranks lost events,
    // which outrank plain changes. A later root change also overrides an earlier rescan.
    // "/w/shots2/a.png" starts with the text of the root yet lies in another folder, so a bare
    // prefix test would fail that row.
    const std::vector<Case> cases = {
        {"plain change", {root + "/a.png"}, {0}, FolderWatchEvent::contentsChanged({root + "/a.png"})},
        {"root itself", {root}, {0}, FolderWatchEvent::contentsChanged({root})},
        {"order and duplicates kept",
         {root + "/b.png", root + "/a.png", root + "/b.png"},
         {0, 0, 0},
         FolderWatchEvent::contentsChanged({root + "/b.png", root + "/a.png", root + "/b.png"})},
        {"subfolder entry ignored", {root + "/sub/a.png"}, {0}, std::nullopt},
        {"elsewhere ignored", {"/w/other/a.png", "/w/shots2/a.png", "/w"}, {0, 0, 0}, std::nullopt},
        {"byte-exact comparison", {"/w/Shots/a.png"}, {0}, std::nullopt},
        {"kernel dropped wins over a change",
         {root + "/a.png", root},
         {0, wf::kernelDropped},
         FolderWatchEvent::rescanRequired()},
        {"each lost-events bit means rescan", {root + "/x"}, {wf::eventIdsWrapped}, FolderWatchEvent::rescanRequired()},
        {"must-scan then root changed",
         {root, root},
         {wf::mustScanSubDirs, wf::rootChanged},
         FolderWatchEvent::rootInvalidated()},
        {"root changed stops the batch at once",
         {root, root + "/a.png"},
         {wf::rootChanged, wf::kernelDropped},
         FolderWatchEvent::rootInvalidated()},
        {"unmount of the volume holding the folder", {"/w"}, {wf::unmount}, FolderWatchEvent::rootInvalidated()},
        {"unmount of an unrelated volume",
         {"/mnt/usb", root + "/a.png"},
         {wf::unmount, 0},
         FolderWatchEvent::contentsChanged({root + "/a.png"})},
        {"more paths than flags: missing flags are 0",
         {root + "/a.png", root + "/b.png"},
         {0},
         FolderWatchEvent::contentsChanged({root + "/a.png", root + "/b.png"})},
        {"missing flags after a lost-events flag",
         {root + "/a.png", root + "/b.png"},
         {wf::userDropped},
         FolderWatchEvent::rescanRequired()},
        {"empty batch", {}, {}, std::nullopt},
        {"flags without paths", {}, {wf::rootChanged}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(reduceWatchBatch(root, c.paths, c.flags), c.expected) << c.name;
}

TEST(FolderWatchEvent, EqualityComparesCaseAndPathsInOrder) {
    EXPECT_EQ(FolderWatchEvent::contentsChanged({"a", "b"}), FolderWatchEvent::contentsChanged({"a", "b"}));
    EXPECT_NE(FolderWatchEvent::contentsChanged({"a", "b"}), FolderWatchEvent::contentsChanged({"b", "a"}));
    EXPECT_NE(FolderWatchEvent::contentsChanged({"a"}), FolderWatchEvent::contentsChanged({"a", "a"}));
    EXPECT_NE(FolderWatchEvent::rescanRequired(), FolderWatchEvent::rootInvalidated());
    // Both events carry no changed path here, so equality has to look at the case as well as the
    // list.
    EXPECT_NE(FolderWatchEvent::contentsChanged({}), FolderWatchEvent::rescanRequired());
}

} // namespace
