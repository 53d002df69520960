#pragma once
// What the editor's window takes from outside besides its model: the reader of
// the live-text layer and the sleeper that times its pauses, and the colour
// panel of "Other color…". The composition root hands in the application's
// own; tests hand in fakes.

#include <memory>

namespace tavrelo {
class Sleeper;
}

namespace tavrelo::app {

class ColorPanelBridge;
class LiveTextAnalyzer;

struct EditorViewServices {
    std::shared_ptr<LiveTextAnalyzer> liveText;
    Sleeper& liveTextSleeper;
    ColorPanelBridge& colorPanel;
};

} // namespace tavrelo::app
