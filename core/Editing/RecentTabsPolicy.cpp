/*
 * Filters, sorts and trims capture records into a tab list, and settles which id is selected
 * against such a list. The functions keep no state and do not call one another, so a rebuild
 * passes the new list and the previous order of ids to validatedSelection() as arguments.
 */
#include "Editing/RecentTabsPolicy.h"

#include <algorithm>

namespace tavrelo {

std::vector<CaptureRecord> RecentTabsPolicy::tabs(const std::vector<CaptureRecord>& history, std::int64_t limit,
                                                  const std::unordered_set<Uuid>& closed,
                                                  const std::vector<CaptureRecord>& temporary) {
    std::vector<CaptureRecord> recent;
    for (const CaptureRecord& r : history) {
        if (r.source() == CaptureSource::nativeWatcher) recent.push_back(r);
    }
    std::stable_sort(recent.begin(), recent.end(),
                     [](const CaptureRecord& a, const CaptureRecord& b) { return a.capturedAt() > b.capturedAt(); });
    // Clamping while still signed keeps the iterator arithmetic in range: with 3 captures, limits
    // of -1, 2 and 10 keep 0, 2 and 3.
    const auto kept = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 0, std::ssize(recent)));
    recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(kept), recent.end());

    const auto isClosed = [&](const CaptureRecord& r) { return closed.contains(r.id()); };
    // With captures D, C, B, A, a limit of 3 and C closed, this leaves D and B; A was already cut.
    std::erase_if(recent, isClosed);
    for (const CaptureRecord& r : temporary) {
        if (!isClosed(r)) recent.push_back(r);
    }
    return recent;
}

Uuid RecentTabsPolicy::selectionAfterNewCapture(std::optional<Uuid> current, bool currentHasUnexportedChanges,
                                                Uuid newCapture, bool editorOpenedForCapture) {
    if (!current) return newCapture;
    if (currentHasUnexportedChanges) return *current;
    if (editorOpenedForCapture) return newCapture;
    return *current;
}

std::optional<Uuid> RecentTabsPolicy::validatedSelection(std::optional<Uuid> selection,
                                                         const std::vector<CaptureRecord>& tabs,
                                                         const std::vector<Uuid>& previousOrder) {
    const auto isTab = [&](const Uuid& id) {
        return std::any_of(tabs.begin(), tabs.end(), [&](const CaptureRecord& r) { return r.id() == id; });
    };
    if (selection && isTab(*selection)) return selection;
    if (tabs.empty()) return std::nullopt;
    if (selection) {
        // With a previous order of A, B, C, D and both B and C gone, a selection of B gives D; if
        // D is gone too, it gives A.
        const auto vanished = std::find(previousOrder.begin(), previousOrder.end(), *selection);
        if (vanished != previousOrder.end()) {
            // The nearest tab that stood after the vanished one, then the nearest before it.
            const auto after = std::find_if(vanished, previousOrder.end(), isTab);
            if (after != previousOrder.end()) return *after;
            // A reverse iterator made from a position refers to the element before it, so this
            // search starts just ahead of the vanished id.
            const auto before = std::find_if(std::make_reverse_iterator(vanished), previousOrder.rend(), isTab);
            if (before != previousOrder.rend()) return *before;
        }
    }
    return tabs.front().id();
}

} // namespace tavrelo
