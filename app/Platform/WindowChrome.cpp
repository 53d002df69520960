#include "Platform/WindowChrome.h"

#include "UI/Theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace tavrelo::app {
namespace {

// Paints the bar colour under the window's own painting. A window palette of
// its own would keep the colour of the scheme it was set in (and stop the
// other roles from following the application's palette).
class ChromeFilter final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            auto* window = static_cast<QWidget*>(watched);
            QPainter painter(window);
            painter.fillRect(static_cast<QPaintEvent*>(event)->rect(), Theme::color(ThemeColor::bar));
        }
        return false;
    }
};

} // namespace

void WindowChrome::apply(QWidget* window) {
    if (!window || window->findChild<ChromeFilter*>(QString(), Qt::FindDirectChildrenOnly)) return;
    window->installEventFilter(new ChromeFilter(window));
    window->update();
}

} // namespace tavrelo::app
