/*
 * Works out from the environment which languages to try and searches binary gettext catalogues for
 * a message. messageLanguages makes the list, gettextTranslation opens the catalogue of each
 * language and folder in turn, and lookUp searches the bytes of one file. A catalogue that is
 * missing, damaged or lacks the message only sends the search on to the next. Nothing is cached,
 * so each call reads the files again.
 */
#include "Platform/GettextCatalog.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tavrelo {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Adds the name, then ever more general forms: "sr_RS.UTF-8@latin" gives itself, "sr_RS@latin",
// "sr_RS.UTF-8", "sr_RS" and "sr". Where a part is absent, find returns npos and substr keeps the
// whole string; the repeats this makes are dropped by `add`, which keeps the earliest place.
void addNameAndParents(std::vector<std::string>& out, const std::string& name) {
    auto add = [&](std::string candidate) {
        if (candidate.empty() || candidate == "C" || candidate == "POSIX") return;
        for (const auto& known : out)
            if (known == candidate) return;
        out.push_back(std::move(candidate));
    };
    add(name);
    const auto modifier = name.find('@');
    const std::string withoutModifier = name.substr(0, modifier);
    const auto codeset = withoutModifier.find('.');
    const std::string bare = withoutModifier.substr(0, codeset);
    if (modifier != std::string::npos) add(bare + name.substr(modifier));
    add(withoutModifier);
    add(bare);
    add(bare.substr(0, bare.find('_')));
}

/// A little- or big-endian 32-bit number of a catalogue at `at`.
std::optional<std::uint32_t> number(const std::string& bytes, std::size_t at, bool bigEndian) {
    // Subtracts instead of computing at + 4, which could wrap around for a huge `at`.
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Reads the most significant byte first, which is at + 3 in a little-endian file. The cast
        // keeps a byte of 0x80 or more from being sign-extended.
        const auto byte = static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(bigEndian ? i : 3 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

std::optional<std::string> lookUp(const std::string& bytes, std::string_view message) {
    // The magic number is read as little-endian; in a big-endian catalogue its bytes come out
    // reversed, which tells the byte order of all other numbers.
    const auto magic = number(bytes, 0, false);
    if (!magic) return std::nullopt;
    bool bigEndian = false;
    if (*magic == 0xde120495u) bigEndian = true;
    else if (*magic != 0x950412deu) return std::nullopt;
    const auto count = number(bytes, 8, bigEndian);
    const auto originals = number(bytes, 12, bigEndian);
    const auto translations = number(bytes, 16, bigEndian);
    if (!count || !originals || !translations) return std::nullopt;
    auto stringAt = [&](std::uint32_t table, std::uint32_t index) -> std::optional<std::string_view> {
        // A table entry is 8 bytes, the length and then the offset of a string: entry 3 of a table
        // at 28 has its length at 52 and its offset at 56.
        const std::size_t entry = std::size_t{table} + std::size_t{index} * 8;
        const auto length = number(bytes, entry, bigEndian);
        const auto offset = number(bytes, entry + 4, bigEndian);
        if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) return std::nullopt;
        return std::string_view(bytes).substr(*offset, *length);
    };
    // Compares every original in turn, so neither the order of the table nor a hash table matters.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto original = stringAt(*originals, i);
        if (!original) return std::nullopt;
        if (*original != message) continue;
        const auto translation = stringAt(*translations, i);
        // An empty translation means untranslated, so the caller goes on to the next catalogue.
        if (!translation || translation->empty()) return std::nullopt;
        // Plural forms follow the first after a NUL; the first is the singular.
        return std::string(translation->substr(0, translation->find('\0')));
    }
    return std::nullopt;
}

} // namespace

std::vector<std::string> messageLanguages() {
    std::string locale = variable("LC_ALL");
    if (locale.empty()) locale = variable("LC_MESSAGES");
    if (locale.empty()) locale = variable("LANG");
    std::vector<std::string> out;
    // Returns before $LANGUAGE is read, as it has no effect in these locales.
    if (locale.empty() || locale == "C" || locale == "POSIX") return out;
    const std::string language = variable("LANGUAGE");
    std::size_t at = 0;
    while (!language.empty() && at <= language.size()) {
        const auto colon = language.find(':', at);
        // At the last name colon is npos, and substr cuts the oversized length to the rest. Empty
        // names, as in "de::fr", are dropped.
        addNameAndParents(out, language.substr(at, colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    // The locale follows the $LANGUAGE names as the last resort.
    addNameAndParents(out, locale);
    return out;
}

std::optional<std::string> gettextTranslation(std::string_view domain, std::string_view message,
                                              const std::vector<std::string>& languages,
                                              const std::vector<std::string>& localeFolders) {
    // Language is the outer loop, so a better language in a later folder wins over a lesser one in
    // an earlier folder.
    for (const auto& language : languages) {
        for (const auto& folder : localeFolders) {
            std::ifstream in(folder + "/" + language + "/LC_MESSAGES/" + std::string(domain) + ".mo",
                             std::ios::binary);
            if (!in) continue;
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (auto found = lookUp(bytes, message)) return found;
        }
    }
    return std::nullopt;
}

std::string translatedOrSame(std::string_view domain, std::string_view message,
                             const std::vector<std::string>& languages,
                             const std::vector<std::string>& localeFolders) {
    return gettextTranslation(domain, message, languages, localeFolders).value_or(std::string(message));
}

} // namespace tavrelo
