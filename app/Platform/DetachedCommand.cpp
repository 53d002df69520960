/*
 * Launches programs that outlive the call, and picks the first installed one from a list of
 * alternatives. The result of a lookup is itself a command that can be started as it stands.
 */
#include "Platform/DetachedCommand.h"

#include "Logging/Log.h"

#include <QProcess>
#include <QStandardPaths>

namespace tavrelo::app {

bool startDetachedCommand(const QStringList& command, const char* purpose) {
    if (command.isEmpty() || command.front().isEmpty()) {
        qCCritical(Log::app()) << "No" << purpose << "command to run";
        return false;
    }
    QProcess process;
    process.setProgram(command.front());
    process.setArguments(command.mid(1));
    // Without this the child would share the application's standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached()) return true;
    qCCritical(Log::app()).noquote() << "Could not start the" << purpose << "command" << command.front() + ":"
                                     << process.errorString();
    return false;
}

std::optional<QStringList> firstCommandOnPath(const std::vector<QStringList>& candidates) {
    for (const QStringList& candidate : candidates) {
        if (candidate.isEmpty()) continue;
        const QString found = QStandardPaths::findExecutable(candidate.front());
        if (found.isEmpty()) continue;
        // Only the program is replaced, so {"tool", "-a"} becomes, say, {"/usr/bin/tool", "-a"};
        // the candidates stay unchanged.
        QStringList command = candidate;
        command.front() = found;
        return command;
    }
    return std::nullopt;
}

} // namespace tavrelo::app
