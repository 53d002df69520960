#pragma once
// The editor's fixed vocabulary of tools: what the tool rail lists, in its
// order, and the one-letter keys the canvas answers to (searched in the same
// order). Constant tables, no state.

#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tavrelo::app {

enum class EditorTool { select, arrow, rectangle, ellipse, line, text, freehand, counter, redact, crop, recognizeText };

struct EditorToolInfo {
    EditorTool tool;
    std::string_view rawValue; ///< the case name
    char key;                  ///< lower-case shortcut letter
    const char* symbol;        ///< icon name in the application's symbol set
    const char* label;         ///< English source text, marked for translation in the context "EditorTool"
};

inline constexpr std::array<EditorToolInfo, 11> editorTools{{
    {EditorTool::select, "select", 'v', "cursorarrow", QT_TRANSLATE_NOOP("EditorTool", "Select and move")},
    {EditorTool::arrow, "arrow", 'a', "arrow.up.right", QT_TRANSLATE_NOOP("EditorTool", "Arrow")},
    {EditorTool::rectangle, "rectangle", 'r', "rectangle", QT_TRANSLATE_NOOP("EditorTool", "Rectangle")},
    {EditorTool::ellipse, "ellipse", 'o', "circle", QT_TRANSLATE_NOOP("EditorTool", "Ellipse")},
    {EditorTool::line, "line", 'l', "line.diagonal", QT_TRANSLATE_NOOP("EditorTool", "Line")},
    {EditorTool::text, "text", 't', "textformat", QT_TRANSLATE_NOOP("EditorTool", "Text")},
    {EditorTool::freehand, "freehand", 'p', "scribble", QT_TRANSLATE_NOOP("EditorTool", "Freehand")},
    {EditorTool::counter, "counter", 'n', "1.circle", QT_TRANSLATE_NOOP("EditorTool", "Numbering")},
    {EditorTool::redact, "redact", 'x', "rectangle.fill", QT_TRANSLATE_NOOP("EditorTool", "Opaque redaction")},
    {EditorTool::crop, "crop", 'c', "crop", QT_TRANSLATE_NOOP("EditorTool", "Crop")},
    {EditorTool::recognizeText, "recognizeText", 'e', "text.viewfinder",
     QT_TRANSLATE_NOOP("EditorTool", "Select text in the image")},
}};

/// The table row of a tool.
constexpr const EditorToolInfo& info(EditorTool tool) {
    return editorTools[static_cast<std::size_t>(tool)];
}
constexpr std::string_view rawValue(EditorTool tool) {
    return info(tool).rawValue;
}
/// Exact and case-sensitive: "recognizeText" is a tool, "Select" is none.
std::optional<EditorTool> editorToolFromRawValue(std::string_view raw);
/// The tool whose key is `key`, searched in the table's order.
std::optional<EditorTool> editorToolForKey(char key);
/// The label in the user's language.
QString label(EditorTool tool);

} // namespace tavrelo::app
