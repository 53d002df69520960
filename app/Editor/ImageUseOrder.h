#pragma once
// Which tabs' images the editor keeps decoded: the most recently used few,
// and always the selected one. A tab counts as used when it is selected.

#include "Foundation/Uuid.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tavrelo::app {

class ImageUseOrder {
public:
    /// The number of most recently used images kept.
    static constexpr std::size_t kept = 3;

    /// Moves `id` to the most recent end.
    void touch(const Uuid& id);
    /// Forgets every id `isStillATab` refuses, keeping the order of the rest.
    template <class P> void keepOnly(P isStillATab) {
        std::erase_if(order_, [&](const Uuid& id) { return !isStillATab(id); });
    }
    /// Whether an image of `id` may stay: among the `kept` most recent, or the selected one.
    bool keeps(const Uuid& id, const std::optional<Uuid>& selected) const;

    /// Least recently used first.
    const std::vector<Uuid>& order() const { return order_; }

private:
    std::vector<Uuid> order_;
};

} // namespace tavrelo::app
