#include "Async/ThreadInbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <deque>

namespace tavrelo {

std::mutex& detail::handoffMutex() {
    static std::mutex m;
    return m;
}

using detail::handoffMutex;

namespace {
const QEvent::Type runEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

class ThreadInbox::Anchor : public QObject {
public:
    std::deque<std::function<void()>> pending; ///< guarded by handoffMutex

    bool event(QEvent* e) override {
        std::unique_lock lock(handoffMutex()); // before reading the event, which the poster wrote
        if (e->type() != runEvent) {
            lock.unlock();
            return QObject::event(e);
        }
        std::function<void()> fn = std::move(pending.front());
        pending.pop_front();
        lock.unlock();
        fn();
        return true;
    }
};

std::shared_ptr<ThreadInbox> ThreadInbox::current() {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        return mainThread();
    thread_local std::shared_ptr<ThreadInbox> inbox = std::make_shared<ThreadInbox>(QThread::currentThread());
    return inbox;
}

std::shared_ptr<ThreadInbox> ThreadInbox::mainThread() {
    static const std::shared_ptr<ThreadInbox> inbox =
        std::make_shared<ThreadInbox>(QCoreApplication::instance()->thread());
    return inbox;
}

ThreadInbox::ThreadInbox(QThread* thread) : slot_(std::make_shared<AnchorSlot>(AnchorSlot{new Anchor})) {
    slot_->object->moveToThread(thread);
    // `finished` is emitted on the ending thread itself, before its remaining
    // deferred deletions run, so the anchor goes with its thread. (The main
    // thread never finishes; its inbox goes at process exit.)
    QObject::connect(
        thread, &QThread::finished, slot_->object, [slot = slot_] { close(*slot, false); }, Qt::DirectConnection);
}

ThreadInbox::~ThreadInbox() {
    // A thread_local inbox goes at its thread's exit, where no event will run
    // any more: the anchor is deleted at once.
    close(*slot_, /*deleteNow=*/true);
}

void ThreadInbox::post(std::function<void()> fn) {
    std::lock_guard lock(handoffMutex());
    if (!slot_->object) return;
    slot_->object->pending.push_back(std::move(fn));
    QCoreApplication::postEvent(slot_->object, new QEvent(runEvent));
}

std::size_t ThreadInbox::waiting() const {
    std::lock_guard lock(handoffMutex());
    return slot_->object ? slot_->object->pending.size() : 0;
}

void ThreadInbox::close(AnchorSlot& slot, bool deleteNow) {
    Anchor* object = nullptr;
    {
        std::lock_guard lock(handoffMutex());
        std::swap(object, slot.object);
    }
    if (!object) return;
    if (deleteNow && object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}

void detail::startInPool(QThreadPool* pool, std::function<void()> fn) {
    class Run : public QRunnable {
    public:
        explicit Run(std::function<void()> fn) : fn_(std::move(fn)) {}
        void run() override {
            { std::lock_guard entered(handoffMutex()); }
            fn_();
        }

    private:
        std::function<void()> fn_;
    };
    std::lock_guard lock(handoffMutex());
    pool->start(new Run(std::move(fn)));
}

} // namespace tavrelo
