#pragma once
// The one table of texts that name a Mac element, with the words this system
// shows instead, and the one path every quoted view text takes.
//
// A view passes its text through Wording::text(): the table's Linux text (or
// the text itself when it has no entry), with the caller's key combination put
// where the text says "{keys}", then "%lld" and "%@" filled left to right.

#include <QKeySequence>
#include <QString>
#include <QVariantList>

#include <span>

namespace tavrelo::app {

class Wording {
public:
    struct Entry {
        const char* quotedText;
        const char* linuxText;
    };

    static std::span<const Entry> table();

    static QString text(const char* quotedText, const QVariantList& args = {}, const QKeySequence& keys = {});
    static QString text(const QString& quotedText, const QVariantList& args = {}, const QKeySequence& keys = {});

    /// The text names something only a Mac has (its key glyphs, Finder, macOS,
    /// the word "Mac", System Settings, "Command-").
    static bool namesTheMac(const QString& text);

    /// "%lld" and "%@" of a text, in order (for checking that a Linux text
    /// takes the same arguments as the text it replaces).
    static QStringList placeholders(const QString& text);
};

} // namespace tavrelo::app
