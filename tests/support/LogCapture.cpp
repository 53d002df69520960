/*
 * Collects Qt log messages in memory while a LogCapture lives. Qt calls a plain function, so the
 * handler finds its object through one global pointer, which allows a single capture at a time.
 * Messages are stored and not passed on to the previous handler, and a mutex lets components log
 * from other threads.
 */
#include "support/LogCapture.h"

#include "Logging/Log.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>

namespace tavrelo::test {

static std::atomic<LogCapture*> active{nullptr};

LogCapture::LogCapture() {
    QLoggingCategory::setFilterRules(QStringLiteral("app.tavrelo.Tavrelo.*=true"));
    // Set before the handler is installed, so that no message arrives without a capture to hold
    // it.
    active.store(this);
    previous_ = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    active.store(nullptr);
    QLoggingCategory::setFilterRules(QString());
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogCapture* self = active.load();
    if (!self) return;
    std::lock_guard lock(self->mutex_);
    self->lines_.push_back(
        LogLine{std::string(Log::shortCategory(context.category ? context.category : "default")), type,
                message.toStdString()});
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::messages(const std::string& category) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.category == category) out.push_back(l.message);
    return out;
}

bool LogCapture::contains(const std::string& category, const std::string& message) const {
    // messages() takes the lock; holding it here as well would deadlock, as the mutex is not
    // recursive.
    auto m = messages(category);
    return std::find(m.begin(), m.end(), message) != m.end();
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace tavrelo::test
