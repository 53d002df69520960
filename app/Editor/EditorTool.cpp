/*
 * Looks tools up by raw name or key with a scan of the constant table, and translates a tool's
 * label.
 */
#include "Editor/EditorTool.h"

#include <QCoreApplication>

namespace tavrelo::app {

// `info` indexes the table by the enum's value, so a row out of place would yield another tool's
// data.
static_assert(
    [] {
        for (std::size_t i = 0; i < editorTools.size(); ++i)
            if (static_cast<std::size_t>(editorTools[i].tool) != i) return false;
        return true;
    }(),
    "the table lists the tools in declaration order");

std::optional<EditorTool> editorToolFromRawValue(std::string_view raw) {
    for (const auto& row : editorTools)
        if (row.rawValue == raw) return row.tool;
    return std::nullopt;
}

std::optional<EditorTool> editorToolForKey(char key) {
    for (const auto& row : editorTools)
        if (row.key == key) return row.tool;
    return std::nullopt;
}

QString label(EditorTool tool) {
    return QCoreApplication::translate("EditorTool", info(tool).label);
}

} // namespace tavrelo::app
