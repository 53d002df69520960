#pragma once
// Termination signals (SIGINT, SIGTERM, and for the application SIGHUP)
// delivered through a descriptor to the main thread's event loop instead of
// killing the process, so the program can end its work first.
//
// Make it before any thread starts: the signals are blocked in the making
// thread, and every thread started later (Qt's xcb and D-Bus threads,
// libvips' workers) inherits that and leaves them to the descriptor. The
// descriptor is read on the main thread once listen() was called, which needs
// the application object's event loop.

#include <QSocketNotifier>

#include <functional>
#include <initializer_list>
#include <memory>

namespace tavrelo {

class Interrupts {
public:
    /// Blocks `signals` in this thread and opens their descriptor; nothing is read yet.
    explicit Interrupts(std::initializer_list<int> signals);
    /// SIGINT and SIGTERM, listened to at once: `onInterrupt` runs on the main
    /// thread at the first one (the signal is left unread: once is enough).
    explicit Interrupts(std::function<void()> onInterrupt);
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    /// Starts reading the descriptor on this thread's event loop: `onSignal`
    /// runs with the number of every signal that arrives.
    void listen(std::function<void(int signal)> onSignal);

    /// False when no descriptor could be made (the signals then keep their default action).
    bool available() const { return fd_ >= 0; }
    bool listening() const { return notifier_ != nullptr; }

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavrelo
