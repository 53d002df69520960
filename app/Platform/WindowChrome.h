#pragma once
// The window background of windows with a top bar: the bar colour, kept in
// step with the colour scheme. (Window decorations stay the desktop's own.)

class QWidget;

namespace tavrelo::app {

struct WindowChrome {
    static void apply(QWidget* window);
};

} // namespace tavrelo::app
