#pragma once
// One value of a defaults domain: a string, bytes (data), a Boolean, an
// integer, a double, an array or a dictionary of such values. Each kind stays
// itself: an integer is never read back as a double or a Boolean, a double
// stays a double even when it is integral, and data never turns into a string.

#include "Foundation/Json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tavrelo {

class DefaultsValue {
public:
    enum class Kind { string, data, boolean, integer, real, array, dictionary };
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue>;

    static DefaultsValue fromString(std::string text);
    static DefaultsValue fromData(std::string bytes);
    static DefaultsValue fromBool(bool value);
    static DefaultsValue fromInteger(std::int64_t value);
    static DefaultsValue fromDouble(double value);
    static DefaultsValue fromArray(Array values);
    static DefaultsValue fromDictionary(Dictionary values);

    Kind kind() const;

    /// The value when it is of that kind, else nothing (no conversion between kinds).
    const std::string* asString() const;
    const std::string* asData() const;
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;

    /// Stored form: {"t": "string"|"data"|"bool"|"int"|"double"|"array"|"dict", "v": value},
    /// data as Base64, array and dictionary members in the same stored form.
    Json toJson() const;
    static DefaultsValue decode(const JsonIn& in);

    friend bool operator==(const DefaultsValue&, const DefaultsValue&) = default;

private:
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Storage = std::variant<std::string, Data, bool, std::int64_t, double, Array, Dictionary>;
    template <std::size_t I, class T>
    DefaultsValue(std::in_place_index_t<I> index, T&& value) : storage_(index, std::forward<T>(value)) {}
    Storage storage_;
};

} // namespace tavrelo
