#pragma once
// Wake and mount notices sent by the test.

#include "Capture/SystemEvents.h"

namespace tavrelo::test {

class FakeSystemEvents final : public app::SystemEvents {
public:
    void wake() { Q_EMIT didWake(); }
    void mount() { Q_EMIT didMount(); }
};

} // namespace tavrelo::test
