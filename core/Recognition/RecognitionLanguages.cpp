/*
 * Translates between language identifiers and the names of installed data files, with
 * languageNames as the shared table. supported() lists what the data folder offers, resolve()
 * matches the user's wishes against that list, and dataLanguages() turns the outcome into the
 * recogniser's string. The folder is looked at afresh on each call, so dataLanguages() checks the
 * files again.
 */
#include "Recognition/RecognitionLanguages.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>

namespace tavrelo::RecognitionLanguages {

namespace {

struct LanguageName {
    std::string_view data;       ///< name of the installed data file, without ".traineddata"
    std::string_view identifier; ///< the language identifier it answers to
};

// The languages the recogniser's data is published for that the program can
// name; the order here is the order of the supported list.
constexpr LanguageName languageNames[] = {
    {"eng", "en-US"},       {"fra", "fr-FR"}, {"ita", "it-IT"}, {"deu", "de-DE"}, {"spa", "es-ES"},
    {"por", "pt-BR"},       {"nld", "nl-NL"}, {"swe", "sv-SE"}, {"dan", "da-DK"}, {"nor", "nb-NO"},
    {"fin", "fi-FI"},       {"pol", "pl-PL"}, {"ces", "cs-CZ"}, {"tur", "tr-TR"}, {"chi_sim", "zh-Hans"},
    {"chi_tra", "zh-Hant"}, {"jpn", "ja-JP"}, {"kor", "ko-KR"}, {"rus", "ru-RU"}, {"ukr", "uk-UA"},
    {"tha", "th-TH"},       {"vie", "vi-VN"}, {"ara", "ar-SA"},
};

// With the error_code overload, a path that cannot be examined counts as not installed instead of
// throwing.
bool installed(std::string_view data, const std::string& dataDirectory) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(dataDirectory) / (std::string(data) + ".traineddata"),
                                            ec);
}

std::optional<std::string> resolveOne(const std::string& identifier, const std::vector<std::string>& supported) {
    if (std::find(supported.begin(), supported.end(), identifier) != supported.end()) return identifier;
    // With "en-GB" wanted and "en-US" supported, the prefix "en" finds "en-US". Where several
    // entries share a prefix, the order of the list decides.
    const std::string prefix = identifier.substr(0, 2);
    for (const std::string& s : supported) {
        if (s.starts_with(prefix)) return s;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> userPreferred() {
    std::vector<std::string> preferred;
    for (const QString& language : QLocale::system().uiLanguages()) preferred.push_back(language.toStdString());
    return preferred;
}

std::string dataDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

std::optional<std::vector<std::string>> supported(const std::string& dataDirectory) {
    std::error_code ec;
    // An unusable folder gives nullopt, while a folder without known data files gives an empty
    // list; resolve() treats the two differently.
    if (!std::filesystem::is_directory(dataDirectory, ec)) return std::nullopt;
    std::vector<std::string> identifiers;
    for (const LanguageName& name : languageNames) {
        if (installed(name.data, dataDirectory)) identifiers.emplace_back(name.identifier);
    }
    return identifiers;
}

std::vector<std::string> resolve(const std::vector<std::string>& preferred,
                                 const std::optional<std::vector<std::string>>& supported) {
    // Only an unknown list is replaced by "en-US". An empty one stays empty, so nothing resolves
    // and the result is empty too.
    const std::vector<std::string> known = supported.value_or(std::vector<std::string>{"en-US"});
    std::vector<std::string> result;
    auto append = [&](const std::string& identifier) {
        const auto answer = resolveOne(identifier, known);
        if (answer && std::find(result.begin(), result.end(), *answer) == result.end()) result.push_back(*answer);
    };
    for (const std::string& identifier : preferred) append(identifier);
    // These come last, so they rank behind the user's own languages. Preferring "en-GB" and
    // "fr-CA" with "en-US", "fr-FR" and "es-ES" supported gives "en-US", "fr-FR", "es-ES"; the
    // final "en-US" is dropped as a duplicate.
    append("es-ES");
    append("en-US");
    return result;
}

std::string dataLanguages(const std::vector<std::string>& identifiers, const std::string& dataDirectory) {
    std::string joined;
    std::set<std::string_view> seen;
    for (const std::string& identifier : identifiers) {
        for (const LanguageName& name : languageNames) {
            // The insertion happens only once the identifier matches, so seen records just the
            // requested data names and a repeated identifier adds nothing.
            if (name.identifier != identifier || !seen.insert(name.data).second) continue;
            if (!installed(name.data, dataDirectory)) continue;
            if (!joined.empty()) joined += '+';
            joined += name.data;
        }
    }
    // The fallback is returned without checking that its data file exists.
    return joined.empty() ? "eng" : joined;
}

} // namespace tavrelo::RecognitionLanguages
