#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/Data.h"

namespace sys {

// A dynamic JSON value: null, a boolean, a number, a string, an array or an object, with
// untyped access that never fails: a missing member or an index out of range is a value
// that does not exist, and typed reads of the wrong type give nullopt. Values are
// immutable and cheap to copy (members share their document).
class JSONValue {
public:
    enum class Type { null, boolean, number, string, array, object };
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue>;

    // Reading: the bytes must hold one JSON array or object in UTF-8 (no bare scalars, no
    // trailing text, nesting at most maxDepth deep). Throws sys::Error in the Cocoa domain
    // (NSPropertyListReadCorruptError, 3840) otherwise.
    static constexpr std::size_t maxDepth = 512;
    static JSONValue fromData(const Data& data);

    JSONValue();  // null
    JSONValue(std::nullptr_t);
    JSONValue(bool value);
    JSONValue(int value) : JSONValue(static_cast<std::int64_t>(value)) {}
    JSONValue(std::int64_t value);
    JSONValue(std::uint64_t value);
    // Throws sys::Error (NSCoderInvalidValueError, 4866) for NaN and infinities, which
    // JSON cannot carry.
    JSONValue(double value);
    JSONValue(std::string value);
    JSONValue(const char* value) : JSONValue(std::string(value)) {}
    JSONValue(const Array& values);
    JSONValue(const Object& members);

    Type type() const;
    // False for the value of a missing member or index.
    bool exists() const { return node_ != nullptr; }
    bool isNull() const { return type() == Type::null; }

    JSONValue operator[](std::string_view key) const;
    JSONValue operator[](std::size_t index) const;

    std::optional<bool> asBool() const;
    // A number that is a whole value within range.
    std::optional<std::int64_t> asInt64() const;
    std::optional<double> asDouble() const;
    std::optional<std::string> asString() const;
    std::optional<Array> asArray() const;
    std::optional<Object> asObject() const;
    // Elements of an array or members of an object; 0 for the rest.
    std::size_t count() const;
    std::vector<std::string> keys() const;

    // Compact UTF-8 JSON text. Throws sys::Error (4866) for strings that are not UTF-8.
    Data data() const;
    std::string string() const { return data().string(); }

    bool operator==(const JSONValue& other) const;

    struct Node;

private:
    JSONValue(std::shared_ptr<const Node> document, const void* node) : document_(std::move(document)), node_(node) {}

    std::shared_ptr<const Node> document_;  // keeps node_ alive
    const void* node_;                      // the value within the document; null when missing
};

inline constexpr long NSCoderInvalidValueError = 4866;

}  // namespace sys
