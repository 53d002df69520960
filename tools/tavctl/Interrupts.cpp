/*
 * Turns SIGINT and SIGTERM into a readable descriptor, whose notifier runs the callback from the
 * event loop, at most once per object.
 */
#include "Interrupts.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tavctl {

Interrupts::Interrupts(std::function<void()> onInterrupt) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocking comes first: an unblocked signal would still take its default action and end the
    // process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    fd_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (fd_ < 0) {
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [notifier = notifier_.get(), onInterrupt = std::move(onInterrupt)] {
                         notifier->setEnabled(false); // the signal is left unread: once is enough
                         onInterrupt();
                     });
}

Interrupts::~Interrupts() {
    // The notifier goes before the descriptor it watches is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

} // namespace tavctl
