/*
 * Takes signals out of normal delivery and turns them into reads on a signalfd, watched by a
 * QSocketNotifier. The callback constructor delegates to the signal-list one, then installs a
 * one-shot notifier; listen() installs one that keeps reading. Both use notifier_, so listen()
 * does nothing once either has set it.
 */
#include "Async/Interrupts.h"

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tavrelo {

Interrupts::Interrupts(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : signals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

Interrupts::Interrupts(std::function<void()> onInterrupt) : Interrupts({SIGINT, SIGTERM}) {
    if (fd_ < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated,
                     [notifier = notifier_.get(), onInterrupt = std::move(onInterrupt)] {
                         notifier->setEnabled(false); // the signal is left unread: once is enough
                         onInterrupt();
                     });
}

void Interrupts::listen(std::function<void(int signal)> onSignal) {
    if (fd_ < 0 || notifier_) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [fd = fd_, onSignal = std::move(onSignal)] {
        signalfd_siginfo info;
        // Drains the descriptor until read() returns -1 for lack of signals; without SFD_NONBLOCK
        // that last call would block the event loop.
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            onSignal(static_cast<int>(info.ssi_signo));
    });
}

Interrupts::~Interrupts() {
    // The notifier goes first, so it never watches a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

} // namespace tavrelo
