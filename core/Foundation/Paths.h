#pragma once
// Paths are absolute POSIX paths held as std::string and compared as bytes.
// These helpers give the lexical rules the rest of the code relies on.

#include <string>
#include <string_view>
#include <utility>

namespace tavrelo::paths {

/// Lexical clean-up: removes "." components, resolves ".." against the
/// preceding component (never above the root), collapses "//" and strips a
/// trailing "/" except for the root itself. Relative paths stay relative.
std::string standardizedPath(std::string_view path);

/// realpath() of the longest existing prefix, with the rest appended after it
/// (standardised). A path that exists fully resolves fully.
std::string resolvingSymlinks(std::string_view path);

/// realpath() of the path, or the path standardised when that fails.
std::string realpathOr(std::string_view path);

/// The last component ("" for "/" or "").
std::string lastComponent(std::string_view path);
/// The path without its last component ("/" for "/a", "" for "a").
std::string deletingLastComponent(std::string_view path);
/// Joins with exactly one "/".
std::string appendComponent(std::string_view path, std::string_view component);

/// Splits a file name at its last dot: "archive.tar.gz" -> ("archive.tar", "gz").
/// A name that begins with its only dot has no extension (".hidden" -> (".hidden", "")),
/// and neither does a name that ends with a dot ("a." -> ("a.", "")).
std::pair<std::string, std::string> splitExtension(std::string_view fileName);

/// True for a name that begins with ".".
bool isDotName(std::string_view fileName);

} // namespace tavrelo::paths
