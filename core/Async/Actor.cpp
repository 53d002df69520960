#include "Async/Actor.h"

#include <QCoreApplication>

namespace tavrelo {

Actor::Actor(const char* name) : inbox_(std::make_shared<ThreadInbox>(&thread_)) {
    thread_.setObjectName(QString::fromUtf8(name));
    moveToThread(&thread_);
    // The last thing the thread does; read again after joining it, so what the
    // thread wrote is ordered before the destructor for every tool.
    connect(
        &thread_, &QThread::finished, this, [this] { threadEnded_.store(true, std::memory_order_release); },
        Qt::DirectConnection);
    thread_.start();
}

Actor::~Actor() {
    Q_ASSERT_X(!isCurrent(), "Actor", "an actor cannot be destroyed on its own thread");
    stopThread();
}

void Actor::stopThread() {
    thread_.quit();
    thread_.wait();
    (void)threadEnded_.load(std::memory_order_acquire);
}

void ActorDeleter::operator()(Actor* actor) const {
    if (actor->isCurrent()) {
        detail::handOff(
            [](std::function<void()> entry) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(entry), Qt::QueuedConnection);
            },
            [actor] { ActorDeleter{}(actor); });
        return;
    }
    // Stop first: the derived destructor must not run while a body might.
    actor->stopThread();
    delete actor;
}

} // namespace tavrelo
