/*
 * Checks the JSON layer in both directions: values go through encodeJson to text and come back
 * through parseJson or decodeJsonText, and JsonIn reads typed values out of the result. Failures
 * are expected as results without a value, and some tests also look at the path or description
 * they carry. Base64 is tested at the end on its own.
 */
#include "Foundation/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using namespace tavrelo;

namespace {

// Goes all the way to text and back, so both the printing and the parsing of the number are
// covered. A failed step is recorded by EXPECT, which does not stop the function.
Date roundTripDate(Date d) {
    auto text = encodeJson(Json{{"d", dateToJson(d)}});
    EXPECT_TRUE(text.hasValue());
    auto back = decodeJsonText<Json>(*text);
    EXPECT_TRUE(back.hasValue());
    return JsonIn(*back)["d"].as<Date>();
}

TEST(DateJson, RandomDatesSurviveEncodeDecodeBitExactly) {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> wide(-1e12, 1e12);
    for (int i = 0; i < 10000; ++i) {
        // Two sources of values: a third are raw bit patterns, the others lie within a trillion
        // seconds of zero. The mask clears the sign and the lowest exponent bit, so the exponent
        // is never all ones and the pattern is never infinite or not-a-number, which could not be
        // encoded.
        double v = (i % 3 == 0) ? std::bit_cast<double>(rng() & 0x7FEFFFFFFFFFFFFFULL) : wide(rng);
        if (i % 5 == 0) v = -v;
        const Date back = roundTripDate(Date(v));
        // Compares bits because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back.secondsSinceReferenceDate), std::bit_cast<std::uint64_t>(v))
            << "value " << v;
    }
}

TEST(DateJson, DatesFromFileTimestampsSurviveEncodeDecodeBitExactly) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 10000; ++i) {
        struct timespec ts {};
        // Whole seconds below four billion and nanoseconds below one billion, which keeps the
        // timespec valid.
        ts.tv_sec = static_cast<time_t>(rng() % 4000000000ULL);
        ts.tv_nsec = static_cast<long>(rng() % 1000000000ULL);
        const Date d = Date::fromTimespec(ts);
        const Date back = roundTripDate(d);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back.secondsSinceReferenceDate),
                  std::bit_cast<std::uint64_t>(d.secondsSinceReferenceDate));
    }
}

TEST(DateJson, IntegralDatesAreIntegerTokensButNegativeZeroStaysAFloat) {
    EXPECT_EQ(*encodeJson(dateToJson(Date(734567890.0))), "734567890");
    EXPECT_EQ(*encodeJson(dateToJson(Date(734567890.5))), "734567890.5");
    // An integer has no negative zero, so the sign survives only if this value is written as a
    // floating-point token.
    const Date negZero = roundTripDate(Date(-0.0));
    EXPECT_TRUE(std::signbit(negZero.secondsSinceReferenceDate));
}

TEST(JsonEncode, NonFiniteNumbersAndInvalidUtf8AreErrorsNotNull) {
    struct Case {
        const char* name;
        Json value;
    };
    // The byte strings break UTF-8 in different ways: C3 needs a continuation byte and 28 is none,
    // FF never occurs, and ED A0 80 would encode a surrogate. A bad key must fail just as a bad
    // value does.
    const std::vector<Case> cases = {
        {"nan", Json{{"a", std::numeric_limits<double>::quiet_NaN()}}},
        {"inf", Json::array({1, std::numeric_limits<double>::infinity()})},
        {"bad utf8 value", Json{{"a", std::string("\xC3\x28")}}},
        {"bad utf8 key", Json{{std::string("\xFF"), 1}}},
        {"surrogate", Json{{"a", std::string("\xED\xA0\x80")}}},
    };
    for (const auto& c : cases) EXPECT_FALSE(encodeJson(c.value).hasValue()) << c.name;
}

TEST(JsonEncode, SortsKeysAndEscapesSlashes) {
    Json v{{"path", "/a/b"}, {"b", 1}, {"a", "é"}};
    // The keys were given as path, b, a and come out sorted.
    EXPECT_EQ(*encodeJson(v), R"({"a":"é","b":1,"path":"\/a\/b"})");
    EXPECT_EQ(*encodeJson(v, {.escapeSlashes = false}), R"({"a":"é","b":1,"path":"/a/b"})");
}

TEST(JsonDecode, IntegersAreStrict) {
    struct Case {
        const char* json;
        bool ok;
        std::int64_t value;
    };
    // A fraction of zero still counts as an integer, but strings and booleans are not converted.
    // The limit is exact: 9223372036854775807 fits and the next number is refused, not rounded or
    // wrapped.
    const std::vector<Case> cases = {
        {"2", true, 2},    {"2.0", true, 2},          {"2.5", false, 0},
        {"\"2\"", false, 0}, {"true", false, 0},       {"-7", true, -7},
        {"9223372036854775807", true, INT64_MAX},     {"9223372036854775808", false, 0},
        {"9.3e18", false, 0},
    };
    for (const auto& c : cases) {
        auto r = decodeWith(*parseJson(c.json), [](const JsonIn& in) { return in.as<std::int64_t>(); });
        EXPECT_EQ(r.hasValue(), c.ok) << c.json;
        if (r && c.ok) {
            EXPECT_EQ(*r, c.value) << c.json;
        }
    }
}

TEST(JsonDecode, UnsignedAbove2To63RoundTrips) {
    // The largest 64-bit unsigned value; passing through a signed integer or a double on the way
    // would change it.
    const std::uint64_t big = 18446744073709551615ULL;
    auto text = encodeJson(Json{{"n", big}});
    auto r = decodeWith(*parseJson(*text), [](const JsonIn& in) { return in.get<std::uint64_t>("n"); });
    ASSERT_TRUE(r.hasValue());
    EXPECT_EQ(*r, big);
    auto negative = decodeWith(*parseJson("-1"), [](const JsonIn& in) { return in.as<std::uint64_t>(); });
    EXPECT_FALSE(negative.hasValue());
}

TEST(JsonDecode, MissingAndNullRequiredFailWithPathOptionalGivesNothing) {
    auto doc = *parseJson(R"({"a":{"b":null},"c":1})");
    auto missing = decodeWith(doc, [](const JsonIn& in) { return in["a"].get<int>("x"); });
    ASSERT_FALSE(missing.hasValue());
    // For an absent key the path names the object that lacks it; for a null value, below, it names
    // the key itself, "a.b".
    EXPECT_EQ(missing.error().path, "a");
    auto null = decodeWith(doc, [](const JsonIn& in) { return in["a"].get<int>("b"); });
    ASSERT_FALSE(null.hasValue());
    EXPECT_EQ(null.error().path, "a.b");
    auto opt = decodeWith(doc, [](const JsonIn& in) { return in["a"].getOptional<int>("b"); });
    ASSERT_TRUE(opt.hasValue());
    EXPECT_FALSE(opt->has_value());
}

TEST(JsonDecode, OneKeyCaseNeedsExactlyOneKnownKey) {
    auto decode = [](const char* text) {
        return decodeWith(*parseJson(text), [](const JsonIn& in) { return in.oneKeyCase({"a", "b"}).first; });
    };
    EXPECT_EQ(*decode(R"({"a":{}})"), "a");
    EXPECT_EQ(*decode(R"({"b":1,"zzz":2})"), "b");
    // No key, two known keys and a lone unknown key all end in the same error, whereas an unknown
    // key beside one known key is ignored above.
    for (const char* bad : {R"({})", R"({"a":1,"b":2})", R"({"zzz":1})"}) {
        auto r = decode(bad);
        ASSERT_FALSE(r.hasValue()) << bad;
        EXPECT_EQ(r.error().description, kInvalidNumberOfKeys);
    }
}

TEST(JsonDecode, InvalidJsonIsADecodingError) {
    EXPECT_FALSE(decodeJsonText<Json>("{\"a\":").hasValue());
}

TEST(Base64, RoundTripsEveryByteAndDecodesStrictly) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // The lengths cover each kind of padding: 3 and 255 need none, 2 needs one sign, 1 and 256
    // need two.
    for (std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
        const std::string bytes = all.substr(0, n);
        auto back = base64Decode(base64Encode(bytes));
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(*back, bytes) << n;
    }
    EXPECT_EQ(base64Encode("ab"), "YWI=");
    // In order: padding missing, a character outside the alphabet, too few characters for one
    // byte, data after the padding, and a trailing newline.
    for (const char* bad : {"YWI", "YW!=", "Y===", "YQ==YQ==", "YWI=\n"}) EXPECT_FALSE(base64Decode(bad)) << bad;
}

} // namespace
