#pragma once
// Captures log lines (category, level, message) while it lives, so tests can
// assert the exact messages components write.

#include <QtGlobal>

#include <mutex>
#include <string>
#include <vector>

namespace tavrelo::test {

struct LogLine {
    std::string category; ///< short name: "capture", "history", ...
    QtMsgType level;
    std::string message;
};

class LogCapture {
public:
    LogCapture();  ///< also enables debug output of the application's categories
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> messages(const std::string& category) const;
    bool contains(const std::string& category, const std::string& message) const;
    void clear();

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString&);
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace tavrelo::test
