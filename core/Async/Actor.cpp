#include "Async/Actor.h"

#include <condition_variable>
#include <mutex>

namespace tavrelo {

Actor::Actor(const char* name) : inbox_(std::make_shared<ThreadInbox>(&thread_)) {
    thread_.setObjectName(QString::fromUtf8(name));
    moveToThread(&thread_);
    // The last thing the thread does; read again after joining it, so what the
    // thread wrote is ordered before the destructor for every tool.
    connect(
        &thread_, &QThread::finished, this, [this] { threadEnded_.store(true, std::memory_order_release); },
        Qt::DirectConnection);
    // Wait until the thread runs: Qt emits `started` once the thread's event
    // dispatcher exists, and posting to a thread wakes that dispatcher. Waiting
    // here orders the two in terms every tool sees.
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    auto connection = connect(
        &thread_, &QThread::started, this,
        [&] {
            std::lock_guard lock(mutex);
            started = true;
            cv.notify_one();
        },
        Qt::DirectConnection);
    thread_.start();
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return started; });
    disconnect(connection);
}

Actor::~Actor() {
    Q_ASSERT_X(!isCurrent(), "Actor", "an actor cannot be destroyed on its own thread");
    stopThread();
}

void Actor::stopThread() {
    // Asked through the inbox, the thread ends after what was posted before,
    // and its end is ordered after this request. Once it has ended the
    // request is dropped and wait() returns at once.
    inbox_->post([this] { thread_.quit(); });
    thread_.wait();
    (void)threadEnded_.load(std::memory_order_acquire);
}

void ActorDeleter::operator()(Actor* actor) const {
    if (actor->isCurrent()) {
        ThreadInbox::mainThread()->post([actor] { ActorDeleter{}(actor); });
        return;
    }
    // Stop first: the derived destructor must not run while a body might.
    actor->stopThread();
    delete actor;
}

} // namespace tavrelo
