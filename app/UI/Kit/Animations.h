#pragma once
// One switch for every animation of the application: off, views jump to their
// end states and spinners hold one frame (the snapshot tool and reduced
// motion use this).

namespace tavrelo::app::Animations {

bool enabled();
void setEnabled(bool enabled);

} // namespace tavrelo::app::Animations
