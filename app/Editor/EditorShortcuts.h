#pragma once
// The key combinations of the editor's commands, in one table: the menus
// bind them from here, and the help texts of the editor's buttons quote them
// in the platform's own words (QKeySequence::NativeText), so a text never
// names a key the command does not answer to.

#include <QKeySequence>
#include <QString>

#include <array>

namespace tavrelo::app::EditorShortcuts {

enum class Command { undo, redo, save, copy, copyText, redact, zoomIn, zoomOut, actualSize, deleteSelection };

struct Entry {
    Command command;
    QKeyCombination keys;
};

inline constexpr std::array<Entry, 10> table{{
    {Command::undo, Qt::CTRL | Qt::Key_Z},
    {Command::redo, Qt::CTRL | Qt::SHIFT | Qt::Key_Z},
    {Command::save, Qt::CTRL | Qt::Key_S},
    {Command::copy, Qt::CTRL | Qt::Key_C},
    {Command::copyText, Qt::CTRL | Qt::SHIFT | Qt::Key_T},
    {Command::redact, Qt::CTRL | Qt::SHIFT | Qt::Key_R},
    {Command::zoomIn, Qt::CTRL | Qt::Key_Plus},
    {Command::zoomOut, Qt::CTRL | Qt::Key_Minus},
    {Command::actualSize, Qt::CTRL | Qt::Key_0},
    {Command::deleteSelection, QKeyCombination(Qt::Key_Backspace)},
}};

/// The Show Tab commands: tabs 1 to 9.
inline constexpr int showTabCount = 9;

inline QKeySequence keys(Command command) {
    for (const Entry& entry : table)
        if (entry.command == command) return QKeySequence(entry.keys);
    return {};
}

/// Show Tab `n` (1 to showTabCount): Ctrl and the digit.
inline QKeySequence showTab(int n) {
    if (n < 1 || n > showTabCount) return {};
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + n));
}

/// The combination as the platform writes it ("Ctrl+Shift+Z").
inline QString text(const QKeySequence& keys) { return keys.toString(QKeySequence::NativeText); }
inline QString text(Command command) { return text(keys(command)); }

} // namespace tavrelo::app::EditorShortcuts
