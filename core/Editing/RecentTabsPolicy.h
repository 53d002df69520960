#pragma once
// Which captures the editor shows as tabs, which tab a new capture selects,
// and which tab stays selected after the tabs are rebuilt. Pure functions:
// the editor calls them every time it rebuilds its tabs from the recent
// history and the recent-tab limit, and when a new capture arrives.

#include "Foundation/Uuid.h"
#include "Models/CaptureRecord.h"

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace tavrelo {

struct RecentTabsPolicy {
    RecentTabsPolicy() = delete;

    /// The watcher captures of `history`, newest first (equal times keep their
    /// order), cut to `limit` (none when it is 0 or less) and only then without
    /// the closed ones, so closing a tab shortens the list instead of bringing
    /// back an older capture. Then the `temporary` records (images opened
    /// outside the history) in their given order, without the closed ones,
    /// neither sorted nor limited.
    static std::vector<CaptureRecord> tabs(const std::vector<CaptureRecord>& history, std::int64_t limit,
                                           const std::unordered_set<Uuid>& closed,
                                           const std::vector<CaptureRecord>& temporary);

    /// The tab to select when a new capture arrives: the new capture when
    /// nothing is selected; otherwise the current tab when it has edits not yet
    /// exported (they are never left for a new capture); otherwise the new
    /// capture only when the editor is being opened for it.
    static Uuid selectionAfterNewCapture(std::optional<Uuid> current, bool currentHasUnexportedChanges, Uuid newCapture,
                                         bool editorOpenedForCapture);

    /// The selection kept when it is still a tab. When it vanished, the nearest
    /// surviving tab that stood after it in `previousOrder`, else the nearest
    /// one before it, else the first tab; nothing when there are no tabs.
    static std::optional<Uuid> validatedSelection(std::optional<Uuid> selection, const std::vector<CaptureRecord>& tabs,
                                                  const std::vector<Uuid>& previousOrder);
};

} // namespace tavrelo
