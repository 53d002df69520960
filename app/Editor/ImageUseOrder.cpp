/*
 * Keeps tab ids in order of use, each once.
 */
#include "Editor/ImageUseOrder.h"

#include <algorithm>

namespace tavrelo::app {

void ImageUseOrder::touch(const Uuid& id) {
    std::erase(order_, id);
    order_.push_back(id);
}

bool ImageUseOrder::keeps(const Uuid& id, const std::optional<Uuid>& selected) const {
    if (selected == id) return true;
    // With 5 ids, 5 - 3 starts at index 2; with 2, `min` stops the start falling before `begin`.
    const auto recent = order_.end() - static_cast<std::ptrdiff_t>(std::min(kept, order_.size()));
    return std::find(recent, order_.end(), id) != order_.end();
}

} // namespace tavrelo::app
