#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/JSONValue.h"

namespace sys {

// A type is encodable when `toJSON(value)` (found by argument-dependent lookup, or among the
// overloads below) gives its JSON value.
inline JSONValue toJSON(const JSONValue& value) { return value; }
inline JSONValue toJSON(bool value) { return JSONValue(value); }
template <std::integral T>
    requires(!std::same_as<T, bool>)
JSONValue toJSON(T value) {
    if constexpr (std::is_signed_v<T>) return JSONValue(static_cast<std::int64_t>(value));
    else return JSONValue(static_cast<std::uint64_t>(value));
}
inline JSONValue toJSON(double value) { return JSONValue(value); }
inline JSONValue toJSON(const std::string& value) { return JSONValue(value); }
inline JSONValue toJSON(const char* value) { return JSONValue(value); }

// Containers of encodable values; declared before the concept so that it sees them.
template <class T>
JSONValue toJSON(const std::vector<T>& values);
template <class T>
JSONValue toJSON(const std::optional<T>& value);
template <class T>
JSONValue toJSON(const std::map<std::string, T>& members);

template <class T>
concept JSONEncodable = requires(const T& value) {
    { toJSON(value) } -> std::convertible_to<JSONValue>;
};

template <class T>
JSONValue toJSON(const std::vector<T>& values) {
    JSONValue::Array out;
    for (const auto& value : values) out.push_back(toJSON(value));
    return JSONValue(out);
}

// An absent optional is null.
template <class T>
JSONValue toJSON(const std::optional<T>& value) {
    return value ? toJSON(*value) : JSONValue(nullptr);
}

template <class T>
JSONValue toJSON(const std::map<std::string, T>& members) {
    JSONValue::Object out;
    for (const auto& [key, value] : members) out.emplace(key, toJSON(value));
    return JSONValue(out);
}

// Encodes values as compact UTF-8 JSON. Throws sys::Error (NSCoderInvalidValueError) for a
// value JSON cannot carry: a NaN or infinite number, a string that is not UTF-8.
class JSONEncoder {
public:
    template <JSONEncodable T>
    Data encode(const T& value) const {
        return JSONValue(toJSON(value)).data();
    }
};

}  // namespace sys
