#pragma once
// Every duration of the floating previews, in one place so tests can run
// them in milliseconds.

#include <chrono>

namespace tavrelo::app {

struct PreviewTiming {
    using ms = std::chrono::milliseconds;
    /// A panel hides itself this long after it appeared.
    ms autoHide{6000};
    /// What a countdown paused by the pointer keeps at least.
    ms leastAfterPause{1500};
    /// Copy leaves the panel up this long, so the user sees it was the one copied.
    ms copyCloseDelay{600};
    /// Fade and slide in; fade only with reduced motion.
    ms present{250};
    ms presentReducedMotion{150};
    /// Fade (and slide, unless reduced) out.
    ms dismiss{200};
    /// Older panels closing a gap.
    ms relayout{250};
    /// How far a panel slides in from and out to the right, in pixels.
    int slideDistance = 30;
};

} // namespace tavrelo::app
