#pragma once
// SIGINT and SIGTERM for commands that run until interrupted: delivered
// through a descriptor to the main thread's event loop instead of killing the
// process, so the command can end its work first.

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace tavctl {

class Interrupts {
public:
    /// Make this before any thread starts: the signals are blocked in this
    /// thread, and every thread started later inherits that and leaves them to
    /// the descriptor. `onInterrupt` runs on the main thread at the first one.
    explicit Interrupts(std::function<void()> onInterrupt);
    ~Interrupts();
    Interrupts(const Interrupts&) = delete;
    Interrupts& operator=(const Interrupts&) = delete;

    /// False when no descriptor could be made (the signals then keep their default action).
    bool listening() const { return notifier_ != nullptr; }

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace tavctl
