/*
 * Holds one process-wide flag, on until setEnabled() turns it off.
 */
#include "UI/Kit/Animations.h"

namespace tavrelo::app::Animations {
namespace {
bool g_enabled = true;
}

bool enabled() { return g_enabled; }
void setEnabled(bool enabled) { g_enabled = enabled; }

} // namespace tavrelo::app::Animations
