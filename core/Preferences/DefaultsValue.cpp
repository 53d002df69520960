/*
 * Builds, reads and stores one typed value held in a variant whose active index is its kind. Each
 * factory fixes that index, each accessor answers only for its own, and toJson() and decode()
 * carry it through the tag in "t", calling themselves for nested members. The Kind enumerators,
 * the Storage alternatives, kTags and the literal indices here must keep one order: an integer is
 * index 3, Kind::integer and "int".
 */
#include "Preferences/DefaultsValue.h"

namespace tavrelo {

DefaultsValue DefaultsValue::fromString(std::string text) {
    return DefaultsValue(std::in_place_index<0>, std::move(text));
}
// Bytes and text both sit in a std::string, but at different indices, so fromData("a") and
// fromString("a") never compare equal.
DefaultsValue DefaultsValue::fromData(std::string bytes) {
    return DefaultsValue(std::in_place_index<1>, Data{std::move(bytes)});
}
DefaultsValue DefaultsValue::fromBool(bool value) {
    return DefaultsValue(std::in_place_index<2>, value);
}
DefaultsValue DefaultsValue::fromInteger(std::int64_t value) {
    return DefaultsValue(std::in_place_index<3>, value);
}
DefaultsValue DefaultsValue::fromDouble(double value) {
    return DefaultsValue(std::in_place_index<4>, value);
}
DefaultsValue DefaultsValue::fromArray(Array values) {
    return DefaultsValue(std::in_place_index<5>, std::move(values));
}
DefaultsValue DefaultsValue::fromDictionary(Dictionary values) {
    return DefaultsValue(std::in_place_index<6>, std::move(values));
}

DefaultsValue::Kind DefaultsValue::kind() const {
    return static_cast<Kind>(storage_.index());
}

// The pointer leads into this value's own storage: it must not be used after the value is
// destroyed or assigned to. The same holds for asData(), asArray() and asDictionary().
const std::string* DefaultsValue::asString() const {
    return std::get_if<0>(&storage_);
}
const std::string* DefaultsValue::asData() const {
    const Data* d = std::get_if<1>(&storage_);
    return d ? &d->bytes : nullptr;
}
// A stored false comes back as an optional holding false, which is not the same as nullopt: test
// has_value() to learn the kind.
std::optional<bool> DefaultsValue::asBool() const {
    if (const bool* b = std::get_if<2>(&storage_)) return *b;
    return std::nullopt;
}
std::optional<std::int64_t> DefaultsValue::asInteger() const {
    if (const std::int64_t* i = std::get_if<3>(&storage_)) return *i;
    return std::nullopt;
}
std::optional<double> DefaultsValue::asDouble() const {
    if (const double* d = std::get_if<4>(&storage_)) return *d;
    return std::nullopt;
}
const DefaultsValue::Array* DefaultsValue::asArray() const {
    return std::get_if<5>(&storage_);
}
const DefaultsValue::Dictionary* DefaultsValue::asDictionary() const {
    return std::get_if<6>(&storage_);
}

namespace {
// Indexed like Storage's alternatives.
constexpr const char* kTags[] = {"string", "data", "bool", "int", "double", "array", "dict"};
} // namespace

Json DefaultsValue::toJson() const {
    Json v;
    switch (kind()) {
    case Kind::string: v = *asString(); break;
    case Kind::data: v = base64Encode(*asData()); break;
    case Kind::boolean: v = *asBool(); break;
    case Kind::integer: v = *asInteger(); break;
    case Kind::real: v = *asDouble(); break;
    case Kind::array:
        // Set before the loop so that an empty array is written as [] and not as null; the
        // dictionary case does the same with {}.
        v = Json::array();
        for (const auto& e : *asArray()) v.push_back(e.toJson());
        break;
    case Kind::dictionary:
        v = Json::object();
        for (const auto& [key, e] : *asDictionary()) v[key] = e.toJson();
        break;
    }
    // An array holding the integer 2 becomes {"t":"array","v":[{"t":"int","v":2}]}.
    return Json{{"t", kTags[storage_.index()]}, {"v", std::move(v)}};
}

DefaultsValue DefaultsValue::decode(const JsonIn& in) {
    const std::string tag = in.get<std::string>("t");
    const JsonIn v = in["v"];
    if (tag == "string") return fromString(v.as<std::string>());
    if (tag == "data") {
        auto bytes = base64Decode(v.as<std::string>());
        // This relies on fail() not returning, as the next line dereferences bytes.
        if (!bytes) v.fail("Invalid Base64 data.");
        return fromData(std::move(*bytes));
    }
    if (tag == "bool") return fromBool(v.as<bool>());
    if (tag == "int") {
        // Only integer tokens: 2.0 under "int" means the file was edited by hand wrongly.
        if (!v.raw().is_number_integer()) v.typeMismatch("integer");
        return fromInteger(v.as<std::int64_t>());
    }
    if (tag == "double") return fromDouble(v.as<double>());
    if (tag == "array") {
        Array values;
        for (const auto& e : v.elements()) values.push_back(decode(e));
        return fromArray(std::move(values));
    }
    if (tag == "dict") {
        Dictionary values;
        // The loop supplies only the keys; each member is read through v[key], which gives the
        // JsonIn that decode() takes.
        for (const auto& [key, e] : v.object().items()) values.emplace(key, decode(v[key]));
        return fromDictionary(std::move(values));
    }
    in["t"].fail("Unknown value type \"" + tag + "\".");
}

} // namespace tavrelo
