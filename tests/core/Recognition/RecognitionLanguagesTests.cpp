/*
 * Checks how language identifiers are matched against what is installed and turned into the names
 * of data files. Temporary directories and a scoped environment variable stand in for the
 * machine's own setup, so the results do not depend on it.
 */
#include "Recognition/RecognitionLanguages.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using Ids = std::vector<std::string>;

namespace {

TEST(RecognitionLanguages, ResolvesPreferredThenSpanishThenEnglish) {
    struct Case {
        const char* name;
        Ids preferred;
        std::optional<Ids> supported;
        Ids expected;
    };
    const Ids three = {"en-US", "fr-FR", "es-ES"};
    // An exact match is tried first, then the first supported entry sharing the first two
    // characters: "en-GB" finds "en-US", and "zh-HK" takes "zh-Hant" because it is listed first.
    // Spanish and English follow if supported, without repeats. A failed listing is not an empty
    // one: it gives English alone.
    const std::vector<Case> cases = {
        {"exact matches keep preferred order", {"fr-FR"}, three, {"fr-FR", "es-ES", "en-US"}},
        {"same first two characters", {"en-GB"}, three, {"en-US", "es-ES"}},
        {"two resolving to one appear once", {"fr-CA", "fr-FR"}, Ids{"en-US", "fr-FR"}, {"fr-FR", "en-US"}},
        {"unsupported left out", {"de-DE"}, Ids{"en-US"}, {"en-US"}},
        {"prefix is case-sensitive", {"FR-fr"}, Ids{"en-US", "fr-FR"}, {"en-US"}},
        {"short identifier is its own prefix", {"e"}, Ids{"es-ES", "en-US"}, {"es-ES", "en-US"}},
        {"first supported in its own order", {"zh-HK"}, Ids{"zh-Hant", "zh-Hans"}, {"zh-Hant"}},
        {"nothing resolves", {"de-DE"}, Ids{"ja-JP"}, {}},
        {"no preferred languages", {}, three, {"es-ES", "en-US"}},
        {"listing failed", {"fr-FR", "de-DE", "es-ES"}, std::nullopt, {"en-US"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecognitionLanguages::resolve(c.preferred, c.supported), c.expected) << c.name;
}

TEST(RecognitionLanguages, ListsInstalledDataInAFixedOrder) {
    const test::TempDir dir;
    // The names are written out of order, and "osd" and "xyz" must not turn up as languages.
    for (const char* name : {"spa", "osd", "eng", "xyz"}) dir.write(std::string(name) + ".traineddata", "x");
    EXPECT_EQ(RecognitionLanguages::supported(dir.path()), (Ids{"en-US", "es-ES"}));
    EXPECT_EQ(RecognitionLanguages::supported(dir.file("missing")), std::nullopt);

    // The order asked for is kept, while the repeated English and the German without installed
    // data drop out. If nothing remains, "eng" is used.
    EXPECT_EQ(RecognitionLanguages::dataLanguages({"es-ES", "en-US", "en-US", "de-DE"}, dir.path()), "spa+eng");
    EXPECT_EQ(RecognitionLanguages::dataLanguages({"de-DE"}, dir.path()), "eng");
    EXPECT_EQ(RecognitionLanguages::dataLanguages({}, dir.path()), "eng");
}

TEST(RecognitionLanguages, DataDirectoryFollowsTessdataPrefix) {
    {
        // The inner block ends this override before the next one begins, so the two never overlap.
        const test::ScopedEnvironment prefix("TESSDATA_PREFIX", "/opt/data/tessdata");
        EXPECT_EQ(RecognitionLanguages::dataDirectory(), "/opt/data/tessdata");
    }
    const test::ScopedEnvironment none("TESSDATA_PREFIX", std::nullopt);
    EXPECT_EQ(RecognitionLanguages::dataDirectory(), "/usr/share/tesseract-ocr/5/tessdata");
}

} // namespace
