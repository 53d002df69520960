/*
 * Swaps a quoted text for its table entry and fills in the variable parts. text() works in a fixed
 * order: an exact match on the whole quoted text, then the key combination, then the arguments. A
 * text without an entry takes the same steps, so it may carry "{keys}" and placeholders as well.
 * The remaining functions let a caller go through the table and compare both sides of an entry.
 * All of them share constant data only, so they can be called in any order.
 */
#include "UI/Wording.h"

#include <QRegularExpression>


namespace tavrelo::app {
namespace {

// Texts as the views quote them, and what this system says instead.
// The screenshot settings are the desktop screenshot tool's own where Tavrelo
// knows the tool, else Tavrelo's own store, which no tool reads: no text may
// claim more than that.
constexpr Wording::Entry entries[] = {
    // Editor help texts: the key comes from the caller.
    {"Undo (⌘Z)", "Undo ({keys})"},
    {"Redo (⇧⌘Z)", "Redo ({keys})"},
    {"Copy the edited image (⌘C)", "Copy the edited image ({keys})"},
    {"Save Edited Image… (⌘S)", "Save Edited Image… ({keys})"},
    {"Redact Sensitive Data (⇧⌘R): hide emails, phone numbers, cards, IBANs and keys",
     "Redact Sensitive Data ({keys}): hide emails, phone numbers, cards, IBANs and keys"},
    {"Zoom Out (⌘−)", "Zoom Out ({keys})"},
    {"Actual Size (⌘0)", "Actual Size ({keys})"},
    {"Zoom In (⌘+)", "Zoom In ({keys})"},
    {"Delete selected annotation (⌫)", "Delete selected annotation ({keys})"},
    {"Redacted %@. Check the image: you can undo with ⌘Z.", "Redacted %@. Check the image: you can undo with {keys}."},
    // Tab chip hint: the same text as the native text of Ctrl+digit.
    {"Command-%lld", "Ctrl+%lld"},
    {"Show in Finder", "Show in File Manager"},
    {"Take a screenshot with macOS; it opens here automatically.",
     "Take a screenshot with the system; it opens here automatically."},
    {"Drag this into another app (Slack, Mail, Finder…) to drop the edited image there",
     "Drag this into another app (Slack, Mail, file manager…) to drop the edited image there"},
    {"Recognized on this Mac; nothing is uploaded. You can correct the text before copying it again.",
     "Recognized on this computer; nothing is uploaded. You can correct the text before copying it again."},
    {"%@ output is not available on this Mac.", "%@ output is not available on this computer."},
    {"Works entirely on this Mac: no account and no analytics. It only connects to check for updates, if you allow it.",
     "Works entirely on this computer: no account and no analytics. It only connects to check for updates, if you "
     "allow it."},
    {" whether there is a new version. Updates are signed and verified before they are installed. Nothing about you "
     "or your Mac is sent.",
     " whether there is a new version. Updates are signed and verified before they are installed. Nothing about you "
     "or your computer is sent."},
    {"Choose the folder where macOS saves your screenshots.",
     "Choose the folder where your screenshot tool saves your screenshots."},
    {"Approve Tavrelo in System Settings › General › Login Items.", "Approve Tavrelo in your system settings."},
    {"Open Login Items Settings", "Open Autostart Folder"},
    {"Couldn't turn it on: %@. Make sure Tavrelo is in the Applications folder.",
     "Couldn't turn it on: %@. Make sure your autostart folder can be written."},
    {"Show icon in Dock", "Show icon in task bar"},
    {"Show icon in menu bar", "Show icon in system tray"},
    // No desktop has a common way to take a program's windows off its task
    // bar: the switch only keeps the tray icon on, and the caption says so.
    {"The menu bar icon stays visible while the Dock icon is hidden.",
     "The tray icon stays on while “Show icon in task bar” is off. Open Tavrelo windows still show in the task bar."},
    {"macOS screenshots", "Screenshot settings"},
    {"macOS screenshot location", "Screenshot location setting"},
    {"macOS setting", "Screenshot setting"},
    {"macOS has no explicit location set; Desktop is the usual default. Please confirm it.",
     "No screenshot location is set; this is where your screenshot tool saves by default. Please confirm it."},
    {"Default (Desktop)", "Default (the tool's folder)"},
    {"Use system screenshot folder", "Use screenshot location"},
    {"Hides the macOS floating thumbnail, which delays each screenshot by about 5 seconds.",
     "Turns the floating-thumbnail setting off; a floating thumbnail delays each screenshot by about 5 seconds."},
    {"macOS saves screenshots in “%@”.", "The screenshot location is “%@”."},
    {"macOS saves screenshots in “%@”, not in the watched folder.",
     "The screenshot location is “%@”, not the watched folder."},
    {"macOS saves screenshots in “%@”, not in this folder.", "The screenshot location is “%@”, not this folder."},
    {", not in the watched folder.", ", not the watched folder."},
    {", not in this folder.", ", not this folder."},
    {"Your screenshots now go to “%@”. A folder of their own keeps it tidy.",
     "The screenshot location is “%@”. A folder of their own keeps it tidy."},
    {"macOS is sending screenshots to the clipboard, so Tavrelo can't see them.",
     "Screenshots are set to go to the clipboard, so Tavrelo can't see them."},
    {"macOS is sending screenshots to the clipboard, so Tavrelo can't see them. Choose “Yes” to fix it.",
     "Screenshots are set to go to the clipboard, so Tavrelo can't see them. Choose “Yes” to change that."},
    {"Tavrelo changed these macOS settings. You can put back the values you had before.",
     "Tavrelo changed these screenshot settings. You can put back the values you had before."},
    {"Restore macOS Settings", "Restore Screenshot Settings"},
    {"Preview app", "Image viewer"},
    {"Take a screenshot now (⌘⇧4)…", "Take a screenshot now ({keys})…"},
    {"No screenshot detected. Check the folder and the macOS “Save to” option.",
     "No screenshot detected. Check the folder and where your screenshot tool saves."},
    {"Open Privacy Settings", "Show in File Manager"},
    {"A macOS notification; click it to edit.", "A desktop notification; click it to edit."},
    {"Notifications are turned off for Tavrelo.",
     "No notification service is running, so Tavrelo can't show notifications."},
    {"macOS", "Screenshots"},
    {"Use macOS screenshots with Tavrelo?", "Use your screenshot tool with Tavrelo?"},
    {"Keep taking screenshots with ⌘⇧4. Tavrelo can set up macOS so they reach it instantly.",
     "Keep taking screenshots with {keys}. Tavrelo watches the folder you choose here; set your screenshot tool to "
     "save there."},
    {"Take screenshots with ⌘⇧4 or ⌘⇧5, as always.", "Take screenshots with {keys} or your screenshot tool, as always."},
    {"Everything stays on your Mac. No account, no uploads.", "Everything stays on this computer. No account, no uploads."},
    {"Tavrelo watches where macOS saves now", "Tavrelo watches the current screenshot location"},
    {"Changes are applied when you continue (the menu bar blinks for a moment while macOS reloads them). You can "
     "restore them in Settings.",
     "Changes are saved when you continue. Tavrelo found no screenshot tool it knows: set yours to save into this "
     "folder. You can restore them in Settings."},
    // The key caps of the first-screenshot step: one cap for the screenshot key.
    {"⌘", "{keys}"},
    {"Command Shift 4", "Print Screen"},
    {"Press these keys and select any part of the screen.",
     "Press this key, or use your screenshot tool, and save a screenshot into the watched folder."},
    // The opening caption of the Screenshots page's settings card: what these settings are here.
    {"Screenshot settings caption",
     "Tavrelo found no screenshot tool it knows, so these settings are its own record, which no screenshot tool "
     "reads: it keeps them to suggest, record and restore a screenshot folder. Set your screenshot tool to save into "
     "the watched folder."},
};

// Shared by text() and placeholders(), so what the one lists is exactly what the other fills. A
// new kind of placeholder has to be added here and also in the conversion inside text(), which
// treats whatever is not "%lld" as a string.
const QRegularExpression& placeholderPattern() {
    static const QRegularExpression pattern(QStringLiteral("%lld|%@"));
    return pattern;
}

} // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
// Its order is the order of lookup.
std::span<const Wording::Entry> Wording::table() { return entries; }

// Decodes the literal as UTF-8, which the key glyphs, curly quotes and ellipses in the quoted
// texts need, and hands over to the QString overload.
QString Wording::text(const char* quotedText, const QVariantList& args, const QKeySequence& keys) {
    return text(QString::fromUtf8(quotedText), args, keys);
}

// For example, "Command-%lld" with the argument 3 finds the entry "Ctrl+%lld" and returns
// "Ctrl+3". A text that is not in the table keeps its own words and is filled in the same way.
QString Wording::text(const QString& quotedText, const QVariantList& args, const QKeySequence& keys) {
    QString out = quotedText;
    for (const Entry& entry : entries) {
        // The whole text has to match, to the last character and with its placeholders still
        // unfilled. That keeps "macOS" from touching longer texts that contain it, and separates
        // entries that differ only in their ending. It also means that a view whose text is edited
        // falls back to its own words, without any notice, until the entry here is edited too.
        if (quotedText == QString::fromUtf8(entry.quotedText)) {
            out = QString::fromUtf8(entry.linuxText);
            // The first match wins, so a second entry with the same quoted text would never be
            // used.
            break;
        }
    }
    // Has to come before the scan below: the match positions refer to this final string, and
    // replacing later would also change a "{keys}" that came in with an argument. The native form
    // follows the platform's key names. With no key sequence, "{keys}" becomes an empty text, so
    // "Undo ({keys})" would read "Undo ()".
    out.replace(QStringLiteral("{keys}"), keys.toString(QKeySequence::NativeText));
    // Fill left to right; a filled argument is never scanned again.
    QString filled;
    // An offset into out: everything before it has been dealt with, either copied or replaced by
    // an argument. In "Ctrl+%lld" the match covers 5 to 9, so "Ctrl+" is copied and this moves to
    // 9.
    qsizetype from = 0;
    // Index of the next unused argument. Both kinds of placeholder draw from the one list, so the
    // replacement text must have them in the same order as the quoted text.
    qsizetype next = 0;
    auto it = placeholderPattern().globalMatch(out);
    while (it.hasNext()) {
        const auto match = it.next();
        filled += out.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        // With too few arguments the placeholder stays visible as it is, and the text after it is
        // still copied. Surplus arguments are ignored.
        if (next >= args.size()) {
            filled += match.captured();
            continue;
        }
        const QVariant& arg = args[next++];
        // QString::number() writes plain digits without group separators, whatever the locale. An
        // argument that cannot be converted to a number shows as 0.
        filled += match.captured() == QLatin1String("%lld") ? QString::number(arg.toLongLong()) : arg.toString();
    }
    // Copies what follows the last placeholder, or the whole text when there was none.
    filled += out.mid(from);
    return filled;
}

// Works on any text, before or after replacement. Upper and lower case count in both the markers
// and the word.
bool Wording::namesTheMac(const QString& text) {
    // The word boundaries let "this Mac" match but not "Machine"; "macOS" is covered by the
    // markers below.
    static const QRegularExpression macWord(QStringLiteral("\\bMac\\b"));
    for (const char* marker : {"⌘", "⇧", "⌥", "⌫", "Finder", "macOS", "System Settings", "Command-"})
        if (text.contains(QString::fromUtf8(marker))) return true;
    return macWord.match(text).hasMatch();
}

// Repeats are kept, so two lists compare equal only when number, kind and order agree. A text
// without placeholders gives an empty list.
QStringList Wording::placeholders(const QString& text) {
    QStringList out;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) out << it.next().captured();
    return out;
}

} // namespace tavrelo::app
