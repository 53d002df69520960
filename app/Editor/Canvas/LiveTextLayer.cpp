/*
 * Decides whether recognition is possible by listing the data folder's languages once; a failed
 * listing counts as none.
 */
#include "Editor/Canvas/LiveTextLayer.h"

#include "Recognition/RecognitionLanguages.h"

namespace tavrelo::app {

bool LiveTextLayer::isSupported() {
    static const bool supported = [] {
        const auto languages = RecognitionLanguages::supported(RecognitionLanguages::dataDirectory());
        return languages && !languages->empty();
    }();
    return supported;
}

} // namespace tavrelo::app
