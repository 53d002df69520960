#include "Async/ThreadInbox.h"

#include <QObject>
#include <QThread>

#include <mutex>

namespace tavrelo {

std::mutex& detail::handoffMutex() {
    static std::mutex m;
    return m;
}

using detail::handoffMutex;

std::shared_ptr<ThreadInbox> ThreadInbox::current() {
    thread_local std::shared_ptr<ThreadInbox> inbox = std::make_shared<ThreadInbox>(QThread::currentThread());
    return inbox;
}

ThreadInbox::ThreadInbox(QThread* thread) : anchor_(std::make_shared<Anchor>(Anchor{new QObject})) {
    anchor_->object->moveToThread(thread);
    // `finished` is emitted on the ending thread itself, before its remaining
    // deferred deletions run, so the anchor goes with its thread. (The main
    // thread never finishes; its inbox goes at process exit.)
    QObject::connect(
        thread, &QThread::finished, anchor_->object, [anchor = anchor_] { close(*anchor, false); },
        Qt::DirectConnection);
}

ThreadInbox::~ThreadInbox() {
    // The inbox of a thread's own thread_local goes at that thread's exit,
    // where no event will run any more: the anchor is deleted at once.
    close(*anchor_, /*deleteNow=*/true);
}

void ThreadInbox::post(std::function<void()> fn) {
    detail::handOff(
        [this](std::function<void()> entry) {
            if (anchor_->object) QMetaObject::invokeMethod(anchor_->object, std::move(entry), Qt::QueuedConnection);
        },
        std::move(fn));
}

void ThreadInbox::close(Anchor& anchor, bool deleteNow) {
    QObject* object = nullptr;
    {
        std::lock_guard lock(handoffMutex());
        std::swap(object, anchor.object);
    }
    if (!object) return;
    if (deleteNow && object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}

} // namespace tavrelo
