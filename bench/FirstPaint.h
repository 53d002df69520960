#pragma once
// Times the first paint of a widget: the start and the end of its first paint
// event after `armed` holds, on the caller's clock.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrelo::bench {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, std::function<bool()> armed) : widget_(widget), armed_(std::move(armed)) {
        widget_->installEventFilter(this);
    }
    std::optional<qint64> start, end;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_ || event->type() != QEvent::Paint || end || !armed_()) return false;
        start = clock.nsecsElapsed();
        // Paint now, inside the paint system's event, to know when it ends; a
        // scroll area's viewport paints through the area's own filter.
        widget_->removeEventFilter(this);
        QCoreApplication::sendEvent(widget_, event);
        end = clock.nsecsElapsed();
        return true;
    }

private:
    QWidget* widget_;
    std::function<bool()> armed_;
};

} // namespace tavrelo::bench
