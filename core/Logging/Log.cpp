/*
 * Defines the logging categories and sends Qt's log messages to both stderr and syslog. Once
 * installHandler has run, Qt calls handler for each message its category lets through. handler
 * strips the application prefix from the category and writes the text twice, with the message type
 * turned into a word for stderr and into a priority for syslog.
 */
#include "Logging/Log.h"

#include <QDateTime>

#include <cstdio>
#include <syslog.h>

namespace tavrelo::Log {

// Function-local statics: created once on first use, thread-safe in C++11 and later.
#define TAVRELO_CATEGORY(fn, name)                                                                           \
    const QLoggingCategory& fn() {                                                                           \
        static const QLoggingCategory category("app.tavrelo.Tavrelo." name, QtInfoMsg);                      \
        return category;                                                                                     \
    }

// QtInfoMsg is the lowest level enabled by default, so qCDebug output stays off until a logging
// rule turns it on.
TAVRELO_CATEGORY(app, "app")
TAVRELO_CATEGORY(preferences, "preferences")
TAVRELO_CATEGORY(capture, "capture")
TAVRELO_CATEGORY(history, "history")
TAVRELO_CATEGORY(conversion, "conversion")

#undef TAVRELO_CATEGORY

std::string_view shortCategory(std::string_view name) {
    // Must match the prefix inside TAVRELO_CATEGORY, final dot included, or names come back
    // unshortened. substr clamps to the name's length, so shorter names simply compare unequal.
    constexpr std::string_view prefix = "app.tavrelo.Tavrelo.";
    if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
    return name;
}

static const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "error";
    case QtFatalMsg: return "fault";
    }
    return "info";
}

static int syslogPriority(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return LOG_DEBUG;
    case QtInfoMsg: return LOG_INFO;
    case QtWarningMsg: return LOG_WARNING;
    case QtCriticalMsg: return LOG_ERR;
    case QtFatalMsg: return LOG_CRIT;
    }
    return LOG_INFO;
}

static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string_view category = shortCategory(context.category ? context.category : "default");
    const QByteArray text = message.toUtf8();
    // A string_view need not end in a null byte, so its length goes along as the int precision
    // that %.*s expects.
    std::fprintf(stderr, "%s [%.*s] %s: %s\n",
                 QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8().constData(),
                 int(category.size()), category.data(), levelName(type), text.constData());
    syslog(syslogPriority(type), "[%.*s] %s", int(category.size()), category.data(), text.constData());
}

void installHandler() {
    // openlog may keep this pointer instead of copying the text, so the identifier has to outlive
    // all logging, as a literal does.
    openlog("tavrelo", LOG_PID, LOG_USER);
    qInstallMessageHandler(handler);
}

} // namespace tavrelo::Log
