/*
 * Reads JSON values strictly and writes them as checked text. A reader steps from a value to its
 * members or elements, and each step hands out a new cursor: a pointer into the same tree plus a
 * longer path. Cursors own nothing, so the tree must outlive them. A failure throws DecodeFailure
 * with the cursor's path, which decodeWith() turns into an error value. Writing runs the other
 * way: encodeJson() first walks the whole tree for values that cannot be written, then dumps it
 * and escapes slashes. The Base64 pair stands apart and works on plain bytes.
 */
#include "Foundation/Json.h"

#include <cmath>
#include <limits>

namespace tavrelo {

using json_detail::DecodeFailure;

// The root has an empty path, so a first key gets no leading dot: "" and "records" give "records",
// then "id" below it gives "records.id".
static std::string childPath(const std::string& parent, std::string_view key) {
    if (parent.empty()) return std::string(key);
    return parent + "." + std::string(key);
}

void JsonIn::fail(std::string description) const { throw DecodeFailure{DecodingError{path_, std::move(description)}}; }

// Like fail(), this does not return, so callers can use the value straight after their type check
// without an else branch.
void JsonIn::typeMismatch(std::string_view expected) const {
    fail("Expected to decode " + std::string(expected) + " but found " +
         (value_->is_null() ? std::string("null") : std::string(value_->type_name())) + " instead.");
}

const Json& JsonIn::object() const {
    if (!value_->is_object()) typeMismatch("object");
    return *value_;
}

// A null member counts as absent, in line with optional(). Asking this of something that is not an
// object throws rather than giving false.
bool JsonIn::has(std::string_view key) const {
    const Json& o = object();
    auto it = o.find(key);
    return it != o.end() && !it->is_null();
}

// A missing key is reported at this cursor's path and a null at the member's: below "records[3]",
// a missing "id" fails at "records[3]" and a null one at "records[3].id".
JsonIn JsonIn::operator[](std::string_view key) const {
    const Json& o = object();
    auto it = o.find(key);
    if (it == o.end()) fail("No value associated with key \"" + std::string(key) + "\".");
    JsonIn member(*it, childPath(path_, key));
    if (it->is_null()) member.fail("Expected a value but found null instead.");
    return member;
}

// Forgives absence, not a wrong type: a present member of another type is returned here and fails
// later, when as<T>() reads it.
std::optional<JsonIn> JsonIn::optional(std::string_view key) const {
    const Json& o = object();
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return std::nullopt;
    return JsonIn(*it, childPath(path_, key));
}

// The cursors point at the array's own elements, so the array must stay unchanged while they are
// in use. Null elements are handed out too, unlike null members.
std::vector<JsonIn> JsonIn::elements() const {
    if (!value_->is_array()) typeMismatch("array");
    std::vector<JsonIn> out;
    out.reserve(value_->size());
    std::size_t i = 0;
    for (const auto& e : *value_) out.emplace_back(e, path_ + "[" + std::to_string(i++) + "]");
    return out;
}

// Keys outside `cases` are not counted, so {"a":1,"x":2} read with cases a and b gives "a". A
// listed key counts even when its value is null; the code that reads the value has to deal with
// that.
std::pair<std::string, JsonIn> JsonIn::oneKeyCase(std::initializer_list<std::string_view> cases) const {
    const Json& o = object();
    const Json* found = nullptr;
    std::string name;
    int count = 0;
    for (auto c : cases) {
        auto it = o.find(c);
        if (it != o.end()) {
            ++count;
            found = &*it;
            name = std::string(c);
        }
    }
    // Past this line exactly one case matched, so `found` is not null when it is dereferenced
    // below.
    if (count != 1) fail(kInvalidNumberOfKeys);
    return {name, JsonIn(*found, childPath(path_, name))};
}

template <>
bool JsonIn::as<bool>() const {
    if (!value_->is_boolean()) typeMismatch("Bool");
    return value_->get<bool>();
}

// Shared by the three integer readers. The library stores a number as unsigned, signed or
// floating, and each form needs its own range check before the cast, because a cast alone would
// wrap or, from a double, be undefined.
template <class I>
static I integerFrom(const JsonIn& in, const char* typeName) {
    const Json& v = in.raw();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Compared as 64-bit unsigned, which holds the maximum of each target type. For int,
        // 2147483647 passes and 2147483648 fails.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
            in.fail(std::string("Number ") + std::to_string(u) + " does not fit in " + typeName + ".");
        return static_cast<I>(u);
    }
    // is_number_integer() is true for unsigned storage as well, so the unsigned branch has to come
    // first. What arrives here is stored signed, such as a parsed -5.
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (s < 0) in.fail(std::string("Number ") + std::to_string(s) + " does not fit in " + typeName + ".");
            return static_cast<I>(s);
        } else {
            if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                in.fail(std::string("Number ") + std::to_string(s) + " does not fit in " + typeName + ".");
            return static_cast<I>(s);
        }
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Integral and strictly inside the type's range (2^63 itself does not fit int64).
        const double lo = static_cast<double>(std::numeric_limits<I>::min());
        // A power of two is exact as a double, while the maximum of int64 would round up to 2^63
        // and let that value through. `digits` is 63 for int64, giving 2^63 as the first value
        // refused, and 31 for int.
        const double hiExclusive = std::ldexp(1.0, std::numeric_limits<I>::digits);
        // NaN and infinity are refused first, then fractions, then the range. 2.0 passes and 2.5
        // fails; -0.0 is not below zero, so it reads as 0 even for an unsigned type.
        if (!std::isfinite(d) || std::trunc(d) != d || d < lo || d >= hiExclusive)
            in.fail("Parsed JSON number <" + v.dump() + "> does not fit in " + typeName + ".");
        return static_cast<I>(d);
    }
    in.typeMismatch(typeName);
}

template <>
std::int64_t JsonIn::as<std::int64_t>() const {
    return integerFrom<std::int64_t>(*this, "Int64");
}
template <>
std::uint64_t JsonIn::as<std::uint64_t>() const {
    return integerFrom<std::uint64_t>(*this, "UInt64");
}
template <>
int JsonIn::as<int>() const {
    return integerFrom<int>(*this, "Int32");
}

// Integer tokens are accepted too; beyond 2^53 they may be rounded to the nearest double.
template <>
double JsonIn::as<double>() const {
    if (!value_->is_number()) typeMismatch("Double");
    return value_->get<double>();
}

template <>
std::string JsonIn::as<std::string>() const {
    if (!value_->is_string()) typeMismatch("String");
    return value_->get<std::string>();
}

template <>
Text JsonIn::as<Text>() const {
    return Text(as<std::string>());
}

template <>
Date JsonIn::as<Date>() const {
    return Date(as<double>());
}

template <>
Uuid JsonIn::as<Uuid>() const {
    const std::string s = as<std::string>();
    auto u = Uuid::parse(s);
    if (!u) fail("Attempted to decode UUID from invalid UUID string.");
    return *u;
}

// Copies the whole subtree, so the result does not depend on the source tree's lifetime.
template <>
Json JsonIn::as<Json>() const {
    return *value_;
}

// The bound is 2^53, below which a double holds integers exactly, so the cast loses nothing:
// 86400.0 is written as 86400 and 0.5 stays 0.5. A non-finite value passes through as a float, for
// encodeJson() to reject.
Json dateToJson(Date date) {
    const double v = date.secondsSinceReferenceDate;
    // An integral value is written as an integer token, as the original writer
    // does; -0 stays a float token because "-0" would read back as +0.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9007199254740992.0 && !(v == 0 && std::signbit(v)))
        return Json(static_cast<std::int64_t>(v));
    return Json(v);
}

Json uuidToJson(const Uuid& uuid) { return Json(uuid.toString()); }
// The bytes are not checked here; encodeJson() reports text that is not UTF-8.
Json textToJson(const Text& text) { return Json(text.str()); }

static constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit digits. "Man" is 0x4D616E, whose
// digits 19, 22, 5 and 46 give "TWFu". Empty input gives empty output.
std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Goes through unsigned char because a negative char would be sign-extended and spill ones
    // over the neighbouring bytes.
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += kBase64Alphabet[n & 63];
    }
    // One or two bytes may be left over. The missing bits are zero and "=" fills the group up to
    // four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = b(i) << 16;
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n = (b(i) << 16) | (b(i + 1) << 8);
        out += kBase64Alphabet[(n >> 18) & 63];
        out += kBase64Alphabet[(n >> 12) & 63];
        out += kBase64Alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Works in groups of four characters and gives nothing on a length that is no multiple of four, an
// unknown character (line breaks and spaces included) or misplaced padding. Empty text decodes to
// an empty string, which differs from nothing.
std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only as the third or fourth character of the last group. Elsewhere
            // "=" falls through to value(), which refuses it.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt; // data after padding
            v[k] = value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out += static_cast<char>((n >> 16) & 0xFF);
        // Each "=" removes one output byte: "TQ==" has two, so its group yields only the byte
        // 0x4D.
        if (padding < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

// Walks depth first and returns the first value that cannot be written, with its path. The library
// would write a non-finite number as null without complaint, so it has to be found before dump().
static std::optional<EncodingError> checkEncodable(const Json& v, const std::string& path) {
    switch (v.type()) {
    case Json::value_t::number_float:
        if (!std::isfinite(v.get<double>()))
            return EncodingError{"Unable to encode " + v.dump() + " directly in JSON" +
                                 (path.empty() ? "" : " at " + path) + "."};
        return std::nullopt;
    case Json::value_t::string:
        if (!isValidUtf8(v.get_ref<const std::string&>()))
            return EncodingError{"Text is not valid UTF-8" + (path.empty() ? "" : " at " + path) + "."};
        return std::nullopt;
    case Json::value_t::object:
        for (const auto& [k, e] : v.items()) {
            // The key is checked before it is joined to the path, so the message names the object
            // holding it and the bad bytes stay out of the text.
            if (!isValidUtf8(k)) return EncodingError{"Key is not valid UTF-8 at " + path + "."};
            if (auto err = checkEncodable(e, childPath(path, k))) return err;
        }
        return std::nullopt;
    case Json::value_t::array: {
        std::size_t i = 0;
        for (const auto& e : v) {
            if (auto err = checkEncodable(e, path + "[" + std::to_string(i++) + "]")) return err;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

Expected<std::string, EncodingError> encodeJson(const Json& value, JsonWriteOptions options) {
    if (auto err = checkEncodable(value, "")) return unexpected(*err);
    std::string text;
    try {
        text = value.dump(options.indent, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& e) {
        return unexpected(EncodingError{e.what()});
    }
    if (!options.escapeSlashes) return text;
    // '/' can only occur inside strings in this output, so a plain replace is exact.
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (char c : text) {
        if (c == '/') escaped += "\\/";
        else escaped += c;
    }
    return escaped;
}

// The path is empty because a syntax error belongs to no member. Empty text is not JSON and fails
// as well.
Expected<Json, DecodingError> parseJson(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return unexpected(DecodingError{"", "The given data was not valid JSON."});
    }
}

} // namespace tavrelo
