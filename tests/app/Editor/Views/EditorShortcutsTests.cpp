/*
 * Checks the text of the editor's shortcuts against a handwritten list, and the range of tab
 * numbers that have one.
 */
#include "Editor/EditorShortcuts.h"

#include "UI/Wording.h"

#include <gtest/gtest.h>

namespace tavrelo::app {
namespace {

using EditorShortcuts::Command;

TEST(EditorShortcuts, EveryCommandReadsInTheLinuxWords) {
    const std::pair<Command, const char*> cases[] = {
        {Command::undo, "Ctrl+Z"},          {Command::redo, "Ctrl+Shift+Z"},     {Command::save, "Ctrl+S"},
        {Command::copy, "Ctrl+C"},          {Command::copyText, "Ctrl+Shift+T"}, {Command::redact, "Ctrl+Shift+R"},
        {Command::zoomIn, "Ctrl++"},        {Command::zoomOut, "Ctrl+-"},        {Command::actualSize, "Ctrl+0"},
        {Command::deleteSelection, "Backspace"}, {Command::openEditor, "Ctrl+E"},    {Command::openImage, "Ctrl+O"},
        {Command::convertImages, "Ctrl+Alt+C"},  {Command::settings, "Ctrl+,"},      {Command::quit, "Ctrl+Q"},
        {Command::closeWindow, "Ctrl+W"},
    };
    // A command added to the table fails here until it gets a case, so the loop below cannot
    // silently skip it.
    ASSERT_EQ(std::size(cases), EditorShortcuts::table.size()) << "a command without a case";
    for (const auto& [command, text] : cases) {
        EXPECT_EQ(EditorShortcuts::text(command), QString::fromUtf8(text));
        EXPECT_FALSE(Wording::namesTheMac(EditorShortcuts::text(command)));
    }
    // The Mac shortcut inside the wording is replaced by the keys passed in, so the label and the
    // table cannot disagree.
    EXPECT_EQ(Wording::text("Undo (⌘Z)", {}, EditorShortcuts::keys(Command::undo)), QStringLiteral("Undo (Ctrl+Z)"));
}

TEST(EditorShortcuts, ShowTabCoversTheFirstNineTabsOnly) {
    EXPECT_EQ(EditorShortcuts::text(EditorShortcuts::showTab(1)), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(EditorShortcuts::text(EditorShortcuts::showTab(9)), QStringLiteral("Ctrl+9"));
    // Numbers outside 1 to 9 give an empty sequence. Ctrl+0 could not serve for a tab, as it
    // belongs to actualSize.
    EXPECT_TRUE(EditorShortcuts::showTab(0).isEmpty());
    EXPECT_TRUE(EditorShortcuts::showTab(10).isEmpty());
}

} // namespace
} // namespace tavrelo::app
