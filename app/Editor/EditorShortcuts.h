#pragma once
// The key combinations of the editor's commands, in one table: the menus
// bind them from here, and the help texts of the editor's buttons quote them
// in the platform's own words (QKeySequence::NativeText), so a text never
// names a key the command does not answer to.

#include <QKeySequence>
#include <QString>

#include <array>

namespace tavrelo::app::EditorShortcuts {

enum class Command {
    undo,
    redo,
    save,
    copy,
    copyText,
    redact,
    zoomIn,
    zoomOut,
    actualSize,
    deleteSelection,
    // Application-wide: answered in every Tavrelo window.
    openEditor,
    openImage,
    convertImages,
    settings,
    quit,
    closeWindow,
};

struct Entry {
    Command command;
    QKeyCombination keys;
};

inline constexpr std::array<Entry, 16> table{{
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
    {Command::openEditor, Qt::CTRL | Qt::Key_E},
    {Command::openImage, Qt::CTRL | Qt::Key_O},
    {Command::convertImages, Qt::CTRL | Qt::ALT | Qt::Key_C},
    {Command::settings, Qt::CTRL | Qt::Key_Comma},
    {Command::quit, Qt::CTRL | Qt::Key_Q},
    {Command::closeWindow, Qt::CTRL | Qt::Key_W},
}};

/// Second combinations: Zoom In also answers Ctrl+= (the same key without
/// Shift on most layouts), Delete also the Delete key.
inline QKeySequence zoomInAlternative() { return QKeySequence(Qt::CTRL | Qt::Key_Equal); }
inline QKeySequence deleteAlternative() { return QKeySequence(Qt::Key_Delete); }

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
