#include "Recognition/PhoneNumberRanges.h"
#include "Recognition/SensitiveDataDetector.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

using namespace tavrelo;
using Kind = SensitiveDataKind;

namespace tavrelo {
void PrintTo(const SensitiveMatch& m, std::ostream* os) {
    *os << rawValue(m.kind) << "[" << m.range.lowerBound << "," << m.range.upperBound << ")";
}
} // namespace tavrelo

namespace {

/// An expected span, given by the text it covers (its first occurrence).
struct Span {
    Kind kind;
    const char* covered;
};

std::vector<SensitiveMatch> spansIn(const QString& text, const std::vector<Span>& spans) {
    std::vector<SensitiveMatch> out;
    for (const Span& s : spans) {
        const QString covered = QString::fromUtf8(s.covered);
        const qsizetype at = text.indexOf(covered);
        EXPECT_GE(at, 0) << s.covered;
        out.push_back({s.kind, {at, at + covered.size()}});
    }
    return out;
}

struct DetectionCase {
    const char* text;
    std::vector<Span> expected;
};

void expectDetections(const std::vector<DetectionCase>& cases) {
    for (const DetectionCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(SensitiveDataDetector::matches(text), spansIn(text, c.expected)) << c.text;
    }
}

TEST(SensitiveDataDetector, FindsEachKindAndRejectsNearMisses) {
    expectDetections({
        {"", {}},
        {"nothing to see here", {}},
        {"IBAN GB82 WEST 1234 5698 7654 32 paid", {{Kind::iban, "GB82 WEST 1234 5698 7654 32"}}},
        {"IBAN GB82WEST12345698765432", {{Kind::iban, "GB82WEST12345698765432"}}},
        {"IBAN DE89 3704 0044 0532 0130 00.", {{Kind::iban, "DE89 3704 0044 0532 0130 00"}}},
        {"lower gb82 west 1234 5698 7654 32", {}},
        {"Card 4111 1111 1111 1111 exp", {{Kind::card, "4111 1111 1111 1111"}}},
        {"Card 4111-1111-1111-1111", {{Kind::card, "4111-1111-1111-1111"}}},
        {"Card 4222222222222", {{Kind::card, "4222222222222"}}},
        {"Card 4111 1111 1111 1112", {}},
        {"zeros 0000 0000 0000 0000", {}},
        {"ping 10.0.0.1 now", {{Kind::ipAddress, "10.0.0.1"}}},
        {"version 1.2.3.4", {{Kind::ipAddress, "1.2.3.4"}}},
        {"mail ada.lovelace+news@mail.example.org", {{Kind::email, "ada.lovelace+news@mail.example.org"}}},
        {"mail 5551234@example.com", {{Kind::email, "5551234@example.com"}}},
        {"mail user@localhost", {}},
        {"Call +1 415 555 2671 today", {{Kind::phone, "+1 415 555 2671"}}},
        {"Call +44 20 7946 0958", {{Kind::phone, "+44 20 7946 0958"}}},
        {"Call +49 30 1234", {{Kind::phone, "+49 30 1234"}}},
        {"Call +49 30 12", {}}, // six numerals only
    });
}

TEST(SensitiveDataDetector, NearMissesAreNotReportedAsTheirKind) {
    // Other detectors may still claim these digits; only the failed kind is ruled out.
    const std::vector<std::pair<const char*, Kind>> cases = {
        {"IBAN GB82 WEST 1234 5698 7654 31", Kind::iban},
        {"host 192.168.1.300", Kind::ipAddress},
    };
    for (const auto& [text, kind] : cases) {
        for (const SensitiveMatch& m : SensitiveDataDetector::matches(text)) EXPECT_NE(m.kind, kind) << text;
    }
}

TEST(SensitiveDataDetector, FindsEachSecretFormatAndNotOneCharacterShort) {
    const std::string t20 = "abcdefghijKLMNOPQRST";                // 20 token characters
    const std::string k35 = "abcdefghijKLMNOPQRSTuvwxyz0123_45-8"; // 35 key characters
    struct Case {
        std::string secret;
        std::string tooShort;
    };
    const std::vector<Case> cases = {
        {"ghp_" + t20, "ghp_" + t20.substr(1)},
        {"gho_" + t20, "gho_" + t20.substr(1)},
        {"github_pat_" + t20, "github_pat_" + t20.substr(1)},
        {"sk_live_" + t20.substr(4), "sk_live_" + t20.substr(10)},
        {"sk-proj-" + t20.substr(4), "sk-" + t20.substr(5)},
        {"pk_test_" + t20.substr(4), "pk_test_" + t20.substr(10)},
        {"sk-ant-" + t20.substr(4), "sk-ant-" + t20.substr(12)},
        {"rk_" + t20.substr(4), "rk_" + t20.substr(5)},
        {"xoxb-abcdefghij", "xoxb-abcdefghi"},
        {"xoxp-abc-def-ghij", "xoxq-abc-def-ghij"},
        {"AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPL"},
        {"ASIAIOSFODNN7EXAMPLE", "ASIAIOSFODNN7EXAMPLEX"},
        {"AIza" + k35, "AIza" + k35.substr(1)},
        {"eyJhbGciOiJ.eyJzdWIiOiI.SflKxwRJSM", "eyJhbGciOiJ.eyJzdWIiOiI.SflKxwR"},
    };
    for (const Case& c : cases) {
        const QString positive = QString::fromStdString("token: " + c.secret + " end");
        EXPECT_EQ(SensitiveDataDetector::matches(positive), spansIn(positive, {{Kind::secret, c.secret.c_str()}}))
            << c.secret;
        const QString negative = QString::fromStdString("token: " + c.tooShort + " end");
        EXPECT_TRUE(SensitiveDataDetector::matches(negative).empty()) << c.tooShort;
    }
}

TEST(SensitiveDataDetector, EarlierKindWinsOverlapsAndInvalidCandidatesBlockNothing) {
    // The e-mail's seven-digit local part also reads as a phone number.
    ASSERT_FALSE(detail::phoneRanges("5551234@example.com").empty());
    // A Luhn-valid card number the phone matcher also reports.
    ASSERT_FALSE(detail::phoneRanges("+49 30 1234 5678 94").empty());
    // The matcher reports "+49 30 12", but six numerals are too few.
    EXPECT_TRUE(detail::phoneRanges("+49 30 12").empty());
    expectDetections({
        {"5551234@example.com", {{Kind::email, "5551234@example.com"}}},
        {"+49 30 1234 5678 94", {{Kind::card, "49 30 1234 5678 94"}}},
        // A valid address inside an e-mail's domain.
        {"user@10.0.0.1.example.com", {{Kind::email, "user@10.0.0.1.example.com"}}},
        // A secret's digits are no card.
        {"key sk_live_4111111111111111", {{Kind::secret, "sk_live_4111111111111111"}}},
    });
    // A Luhn-failing run that the card expression matches leaves the phone free.
    const QString failingCard = "+1 415 555 2671";
    ASSERT_FALSE(SensitiveDataDetector::isValidCard("14155552671"));
    EXPECT_EQ(SensitiveDataDetector::matches(failingCard), spansIn(failingCard, {{Kind::phone, "+1 415 555 2671"}}));
}

TEST(SensitiveDataDetector, OrdersResultsByStartAcrossKinds) {
    expectDetections({
        {"+1 415 555 2671, ada@example.org, AKIAIOSFODNN7EXAMPLE, 10.0.0.1",
         {{Kind::phone, "+1 415 555 2671"},
          {Kind::email, "ada@example.org"},
          {Kind::secret, "AKIAIOSFODNN7EXAMPLE"},
          {Kind::ipAddress, "10.0.0.1"}}},
    });
}

TEST(SensitiveDataDetector, CountsOffsetsInUtf16AfterNonAsciiText) {
    expectDetections({
        {"Ünïcode: +1 415 555 2671", {{Kind::phone, "+1 415 555 2671"}}},
        {"😀 Straße №5: +1 415 555 2671 ✓", {{Kind::phone, "+1 415 555 2671"}}},
        {"Ünïcode ✓ 4111 1111 1111 1111", {{Kind::card, "4111 1111 1111 1111"}}},
        {"é ada@example.org", {{Kind::email, "ada@example.org"}}},
    });
    // A lone surrogate is kept one unit wide.
    QString broken = QString(QChar(0xD800)) + " +1 415 555 2671";
    EXPECT_EQ(SensitiveDataDetector::matches(broken), spansIn(broken, {{Kind::phone, "+1 415 555 2671"}}));
}

TEST(SensitiveDataValidators, IBAN) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"GB82WEST12345698765432", true},
        {"GB82 WEST 1234 5698 7654 32", true},
        {"gb82 west 1234 5698 7654 32", true},
        {"DE89370400440532013000", true},
        {"GB82WEST12345698765431", false},
        {"GB28WEST12345698765432", false},
        {"GB82WEST1234", false},                         // below 15
        {"GB82WEST-12345698765432", false},              // not a letter or digit
        {"GB82WEST1234569876543212345678901234", false}, // above 34
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(SensitiveDataDetector::isValidIBAN(text), valid) << text;
}

TEST(SensitiveDataValidators, Card) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"4111111111111111", true},
        {"4111 1111 1111 1111", true},
        {"4111-1111-1111-1111", true},
        {"4222222222222", true}, // 13 digits
        {"6011000990139424", true},
        {"4111111111111112", false},     // Luhn fails
        {"0000000000000000", false},     // one digit value only
        {"411111111116", false},         // 12 digits
        {"41111111111111111113", false}, // 20 digits
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(SensitiveDataDetector::isValidCard(text), valid) << text;
}

TEST(SensitiveDataValidators, IPv4) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"10.0.0.1", true}, {"255.255.255.255", true}, {"010.0.0.1", true},
        {"1..2.3.4", true}, {"256.0.0.1", false},      {"192.168.1.300", false},
        {"1.2.3", false},   {"1.2.3.4.5", false},      {"a.b.c.d", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(SensitiveDataDetector::isValidIPv4(text), valid) << text;
}

TEST(SensitiveDataKind, RawValuesAreTheCaseNamesInOrder) {
    std::vector<std::string_view> raws;
    for (Kind k : allSensitiveDataKinds) raws.push_back(rawValue(k));
    EXPECT_EQ(raws, (std::vector<std::string_view>{"email", "phone", "card", "iban", "secret", "ipAddress"}));
    for (Kind k : allSensitiveDataKinds) EXPECT_EQ(sensitiveDataKindFromRaw(rawValue(k)), k);
    EXPECT_EQ(sensitiveDataKindFromRaw("Email"), std::nullopt);
    EXPECT_EQ(sensitiveDataKindFromRaw(""), std::nullopt);
}

} // namespace
