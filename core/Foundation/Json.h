#pragma once
// JSON coding shared by every record.
//
// Writing: records build an nlohmann::json value (`Json`) and encodeJson()
// turns it into compact text with sorted keys and "/" written as "\/". A
// non-finite number or text that is not UTF-8 is an EncodingError, never
// `null` and never a crash.
//
// Reading: records decode from a JsonIn, a cursor that knows its path. Its
// accessors are type-strict and throw a private exception on mismatch; the
// public decodeJson*() entry points catch it and return a DecodingError, so no
// exception leaves this module.

#include "Foundation/Date.h"
#include "Foundation/Expected.h"
#include "Foundation/Text.h"
#include "Foundation/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelo {

using Json = nlohmann::json;

struct DecodingError {
    std::string path;        ///< e.g. "records[3].fingerprint.fileSize"
    std::string description; ///< what was wrong there
    friend bool operator==(const DecodingError&, const DecodingError&) = default;
    std::string message() const { return path.empty() ? description : path + ": " + description; }
};

struct EncodingError {
    std::string description;
    friend bool operator==(const EncodingError&, const EncodingError&) = default;
};

/// The description of a one-key enumeration object with zero or several known keys.
inline constexpr const char* kInvalidNumberOfKeys = "Invalid number of keys found, expected one.";

namespace json_detail {
struct DecodeFailure {
    DecodingError error;
};
} // namespace json_detail

class JsonIn {
public:
    JsonIn(const Json& value, std::string path = {}) : value_(&value), path_(std::move(path)) {}

    const Json& raw() const { return *value_; }
    const std::string& path() const { return path_; }
    bool isNull() const { return value_->is_null(); }

    /// Required member: missing or null fails.
    JsonIn operator[](std::string_view key) const;
    /// Optional member: missing or null gives nothing.
    std::optional<JsonIn> optional(std::string_view key) const;
    bool has(std::string_view key) const;

    /// Array elements (fails when this is not an array).
    std::vector<JsonIn> elements() const;
    /// Fails unless this is an object.
    const Json& object() const;

    template <class T>
    T as() const;
    template <class T>
    T get(std::string_view key) const { return (*this)[key].template as<T>(); }
    template <class T>
    std::optional<T> getOptional(std::string_view key) const {
        auto member = optional(key);
        if (!member) return std::nullopt;
        return member->template as<T>();
    }
    template <class T>
    std::vector<T> asArrayOf() const {
        std::vector<T> out;
        for (const auto& e : elements()) out.push_back(e.template as<T>());
        return out;
    }

    /// For enumerations written as an object with one key, the case name:
    /// exactly one of `cases` must be present (others are ignored).
    std::pair<std::string, JsonIn> oneKeyCase(std::initializer_list<std::string_view> cases) const;

    [[noreturn]] void fail(std::string description) const;
    [[noreturn]] void typeMismatch(std::string_view expected) const;

private:
    const Json* value_;
    std::string path_;
};

// Primitive readers. Integers accept integer tokens and integral floats in
// range (2.0 is 2, 2.5 fails); doubles accept any number; booleans only
// true/false; texts only strings.
template <> bool JsonIn::as<bool>() const;
template <> std::int64_t JsonIn::as<std::int64_t>() const;
template <> std::uint64_t JsonIn::as<std::uint64_t>() const;
template <> int JsonIn::as<int>() const;
template <> double JsonIn::as<double>() const;
template <> std::string JsonIn::as<std::string>() const;
template <> Text JsonIn::as<Text>() const;
template <> Date JsonIn::as<Date>() const;
template <> Uuid JsonIn::as<Uuid>() const;
template <> Json JsonIn::as<Json>() const;

/// Records provide `static T decode(const JsonIn&)`.
template <class T>
T JsonIn::as() const {
    return T::decode(*this);
}

/// A date: an integer token when the value is integral and exact, else the
/// shortest decimal that reads back to the same bits.
Json dateToJson(Date date);
Json uuidToJson(const Uuid& uuid);
Json textToJson(const Text& text);

/// Standard Base64 with padding; decoding is strict.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

struct JsonWriteOptions {
    bool escapeSlashes = true;
    int indent = -1; ///< -1 compact
};

/// Checks every number is finite and every text is UTF-8, then writes.
Expected<std::string, EncodingError> encodeJson(const Json& value, JsonWriteOptions options = {});

Expected<Json, DecodingError> parseJson(std::string_view text);

/// Runs `decode` on the value, turning any failure into a DecodingError.
template <class F>
auto decodeWith(const Json& value, F&& decode) -> Expected<decltype(decode(JsonIn(value))), DecodingError> {
    try {
        return decode(JsonIn(value));
    } catch (const json_detail::DecodeFailure& f) {
        return unexpected(f.error);
    } catch (const nlohmann::json::exception& e) {
        return unexpected(DecodingError{"", e.what()});
    }
}

template <class T>
Expected<T, DecodingError> decodeJson(const Json& value) {
    return decodeWith(value, [](const JsonIn& in) { return in.as<T>(); });
}

template <class T>
Expected<T, DecodingError> decodeJsonText(std::string_view text) {
    auto parsed = parseJson(text);
    if (!parsed) return unexpected(parsed.error());
    return decodeJson<T>(*parsed);
}

/// Records provide `Json toJson() const`.
template <class T>
Expected<std::string, EncodingError> encodeRecord(const T& record, JsonWriteOptions options = {}) {
    return encodeJson(record.toJson(), options);
}

} // namespace tavrelo
