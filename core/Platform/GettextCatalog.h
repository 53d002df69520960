#pragma once
// Another program's translation of one of its own texts, looked up in its
// installed message catalogue (<locale folder>/<language>/LC_MESSAGES/<domain>.mo),
// as that program would show it to this user: a folder name such as the one
// GNOME Shell gives its screenshots folder follows the shell's translation,
// not Tavrelo's.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelo {

/// The languages the user reads messages in, best first, as gettext picks
/// them: $LANGUAGE (unless the locale is "C"), else the first of $LC_ALL,
/// $LC_MESSAGES, $LANG; each name also without its codeset and modifier, then
/// its language alone ("de_DE.UTF-8" gives "de_DE.UTF-8", "de_DE", "de").
std::vector<std::string> messageLanguages();

/// The translation of `message` (without context) in `domain`'s catalogue of
/// the first of `languages` that has one, in the first of `localeFolders`
/// holding it; nothing when no catalogue translates it.
std::optional<std::string> gettextTranslation(std::string_view domain, std::string_view message,
                                              const std::vector<std::string>& languages,
                                              const std::vector<std::string>& localeFolders = {"/usr/share/locale"});

/// The translation, or the message itself.
std::string translatedOrSame(std::string_view domain, std::string_view message,
                             const std::vector<std::string>& languages,
                             const std::vector<std::string>& localeFolders = {"/usr/share/locale"});

} // namespace tavrelo
