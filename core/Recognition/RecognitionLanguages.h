#pragma once
// Recognition languages: the language identifiers (BCP-47, such as "en-US")
// the rest of the program speaks, and the language data installed for the
// recogniser (such as "eng"), with the rule that picks which to use.

#include <optional>
#include <string>
#include <vector>

namespace tavrelo::RecognitionLanguages {

/// The user's preferred language identifiers: the system locale's interface languages.
std::vector<std::string> userPreferred();

/// The folder holding the recogniser's language data: TESSDATA_PREFIX when set,
/// else the folder the distribution installs it in.
std::string dataDirectory();

/// The identifiers of the installed languages, in a fixed order; none when the
/// data folder cannot be listed.
std::optional<std::vector<std::string>> supported(const std::string& dataDirectory);

/// Each preferred identifier resolved against `supported` (exactly, else the first
/// supported one sharing its first two characters), then "es-ES" and "en-US"
/// resolved the same way; duplicates and unresolved identifiers left out. When
/// the supported list is unknown it is taken to be "en-US" alone.
std::vector<std::string> resolve(const std::vector<std::string>& preferred,
                                 const std::optional<std::vector<std::string>>& supported);

/// The recogniser's language string ("eng+spa") for identifiers, keeping those with
/// installed data; "eng" when none has any.
std::string dataLanguages(const std::vector<std::string>& identifiers, const std::string& dataDirectory);

} // namespace tavrelo::RecognitionLanguages
