/*
 * Checks the table that maps each quoted text to its Linux text, and the lookup that renders it.
 * One pass goes over the whole table and tests rules between the two texts of an entry; pinned
 * rows then fix exact results for keys, arguments and unknown texts. The table rules lean on
 * Wording::namesTheMac, which has its own test at the end.
 */
#include "UI/Wording.h"

#include <gtest/gtest.h>

using namespace tavrelo::app;

namespace {

bool quotesAKey(const QString& text) {
    for (const char* glyph : {"⌘", "⇧", "⌥", "⌫"})
        if (text.contains(QString::fromUtf8(glyph))) return true;
    return false;
}

TEST(Wording, EveryLinuxTextIsPlainKeepsItsPlaceholdersAndTakesKeysOnlyWhereTheQuotedTextHasOne) {
    // Without this floor an empty or cut-down table would pass, since the loop would check
    // nothing.
    ASSERT_GE(Wording::table().size(), 40u);
    const QKeySequence keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    for (const Wording::Entry& entry : Wording::table()) {
        const QString quoted = QString::fromUtf8(entry.quotedText);
        const QString linuxText = QString::fromUtf8(entry.linuxText);
        SCOPED_TRACE(quoted.toStdString());
        EXPECT_FALSE(linuxText.isEmpty());
        // No arguments are passed, so other placeholders may stay in the rendered text; only
        // {keys} has to be gone.
        const QString rendered = Wording::text(entry.quotedText, {}, keys);
        EXPECT_FALSE(Wording::namesTheMac(rendered)) << rendered.toStdString();
        EXPECT_FALSE(rendered.contains("{keys}"));
        EXPECT_EQ(Wording::placeholders(linuxText), Wording::placeholders(quoted));
        // Together with the next line this demands an exact match: {keys} is in the Linux text if
        // and only if the quoted text holds one of the glyphs.
        EXPECT_TRUE(!linuxText.contains("{keys}") || quotesAKey(quoted));
        EXPECT_TRUE(!quotesAKey(quoted) || linuxText.contains("{keys}"));
    }
}

TEST(Wording, QuotedTextsAreUnique) {
    QStringList seen;
    for (const Wording::Entry& entry : Wording::table()) {
        const QString quoted = QString::fromUtf8(entry.quotedText);
        // Wording::text is asked by quoted text alone, so two entries with the same text could not
        // be told apart.
        EXPECT_FALSE(seen.contains(quoted)) << entry.quotedText;
        seen << quoted;
    }
}

struct Lookup {
    const char* quoted;
    QVariantList args;
    QKeySequence keys;
    QString expected;
};

TEST(Wording, PinnedLookups) {
    // With no keys given, "Command-%lld" takes its shortcut from the argument: 3 gives Ctrl+3. A
    // text that is not in the table comes back as it was asked.
    const std::vector<Lookup> rows{
        {"Undo (⌘Z)", {}, QKeySequence(Qt::CTRL | Qt::Key_Z), "Undo (Ctrl+Z)"},
        {"Zoom In (⌘+)", {}, QKeySequence(Qt::CTRL | Qt::Key_Plus), "Zoom In (Ctrl++)"},
        {"Zoom Out (⌘−)", {}, QKeySequence(Qt::CTRL | Qt::Key_Minus), "Zoom Out (Ctrl+-)"},
        {"Delete selected annotation (⌫)", {}, QKeySequence(Qt::Key_Backspace), "Delete selected annotation (Backspace)"},
        {"Command-%lld", {3}, {}, QKeySequence(Qt::CTRL | Qt::Key_3).toString(QKeySequence::NativeText)},
        {"Command-%lld", {3}, {}, "Ctrl+3"},
        {"Show in Finder", {}, {}, "Show in File Manager"},
        {"Redacted %@. Check the image: you can undo with ⌘Z.", {"2 emails"}, QKeySequence(Qt::CTRL | Qt::Key_Z),
         "Redacted 2 emails. Check the image: you can undo with Ctrl+Z."},
        {"Take a screenshot now (⌘⇧4)…", {}, QKeySequence(Qt::Key_Print), "Take a screenshot now (Print)…"},
        {"No entry for this text", {}, {}, "No entry for this text"},
        {"%lld images · %@", {3, "1.2 MB"}, {}, "3 images · 1.2 MB"},
        // An argument holding a placeholder is not filled again.
        {"%@ and %@", {"%@", "b"}, {}, "%@ and b"},
    };
    for (const Lookup& row : rows)
        EXPECT_EQ(Wording::text(row.quoted, row.args, row.keys), row.expected) << row.quoted;
}

TEST(Wording, NamesTheMacFindsOnlyMacElements) {
    // The letters alone do not count: "Machine" and "macro" pass, while "Mac" followed by a
    // semicolon is found. Likewise "Command-3" is found but "Command Shift 4" is not.
    const std::vector<std::pair<const char*, bool>> rows{
        {"Machine", false},         {"macro", false},          {"Mac", true},
        {"on this Mac;", true},     {"(⌘Z)", true},            {"Show in Finder", true},
        {"macOS settings", true},   {"System Settings", true}, {"Command-3", true},
        {"Option ⌥", true},         {"Delete ⌫", true},        {"Shift ⇧", true},
        {"Ctrl+Shift+Z", false},    {"Command Shift 4", false},
    };
    for (const auto& [text, names] : rows) EXPECT_EQ(Wording::namesTheMac(QString::fromUtf8(text)), names) << text;
}

} // namespace
