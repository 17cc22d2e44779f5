#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/Date.h"

namespace sys {

class URL;
class PropertyList;

using PlistArray = std::vector<PropertyList>;
using PlistDictionary = std::map<std::string, PropertyList>;

// A property-list value: null, a boolean, an integer, a real, a string, bytes, a date, an
// array or a dictionary. Value type; copies are deep. Null exists only in memory (it is
// what "no value" reads as): the stored formats cannot carry it, so writing a list that
// holds one is an error.
class PropertyList {
public:
    enum class Type { null, boolean, integer, real, string, data, date, array, dictionary };
    enum class Format { xml, binary };

    PropertyList() = default;
    PropertyList(std::nullptr_t) {}
    PropertyList(bool value) : value_(value) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) PropertyList(T value)
        : value_(static_cast<std::int64_t>(value)) {}
    template <std::floating_point T>
    PropertyList(T value) : value_(static_cast<double>(value)) {}
    PropertyList(std::string value) : value_(std::move(value)) {}
    PropertyList(std::string_view value) : value_(std::string(value)) {}
    PropertyList(const char* value) : value_(std::string(value)) {}
    PropertyList(Data value) : value_(std::move(value)) {}
    PropertyList(Date value) : value_(value) {}
    PropertyList(PlistArray value) : value_(std::move(value)) {}
    PropertyList(PlistDictionary value) : value_(std::move(value)) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::null; }
    bool isBool() const { return type() == Type::boolean; }
    bool isInteger() const { return type() == Type::integer; }
    bool isReal() const { return type() == Type::real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isString() const { return type() == Type::string; }
    bool isData() const { return type() == Type::data; }
    bool isDate() const { return type() == Type::date; }
    bool isArray() const { return type() == Type::array; }
    bool isDictionary() const { return type() == Type::dictionary; }

    // Typed reads: a value of the asked type, else nullopt. Numbers read as either kind (a
    // real read as an integer is truncated; one out of the integer range reads as nullopt);
    // booleans are not numbers here.
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asDouble() const;
    std::optional<std::string> asString() const;
    std::optional<Data> asData() const;
    std::optional<Date> asDate() const;
    std::optional<PlistArray> asArray() const;
    std::optional<PlistDictionary> asDictionary() const;

    // Access in place, without a copy; null when the value holds another type. T is one of
    // bool, std::int64_t, double, std::string, Data, Date, PlistArray, PlistDictionary.
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&value_);
    }
    template <class T>
    T* getIf() {
        return std::get_if<T>(&value_);
    }
    // The entry of a dictionary value; null when this is no dictionary or lacks the key.
    const PropertyList* find(const std::string& key) const;

    bool operator==(const PropertyList&) const = default;

    // How deep arrays and dictionaries may nest, in a stored list and in one to be written:
    // far beyond any real list, and shallow enough that no reader exhausts its stack.
    static constexpr std::size_t maxDepth = 512;

    // Parses a stored list, XML or binary (told apart by its first bytes). Throws sys::Error
    // (NSCocoaErrorDomain, NSPropertyListReadCorruptError) when the bytes are not a list, or
    // not one the writers could write back: nested deeper than maxDepth, collections that
    // contain themselves or expand (through shared objects) far beyond the file's size, text
    // that is not UTF-8, or a date outside the writers' range. The bytes are scanned in linear
    // time before any parsing.
    static PropertyList read(const Data& data, Format* format = nullptr);
    // Reads and parses a file: the file errors of Data::contentsOf, or the parse error above.
    static PropertyList contentsOf(const URL& url);

    // Serialises the value. Throws sys::Error (NSCocoaErrorDomain,
    // NSPropertyListWriteInvalidError) when it holds something the formats cannot carry, so
    // nothing is ever written shortened: a null, a string or key that is not UTF-8 text or
    // holds a NUL (a file name in another encoding must be kept as Data), a date the library
    // cannot represent, or nesting deeper than maxDepth.
    Data xmlData() const;
    Data binaryData() const;
    Data data(Format format) const { return format == Format::xml ? xmlData() : binaryData(); }
    // Throws the same error as the writers when they would; does nothing otherwise.
    void validate() const;
    // Throws that error for a text that cannot be a dictionary key; does nothing otherwise.
    static void validateKey(std::string_view key);

    // A short readable form for messages and test output.
    std::string description() const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, PlistArray,
                 PlistDictionary>
        value_;
};

// Lets test frameworks print values in their failure messages.
void PrintTo(const PropertyList& value, std::ostream* out);

}  // namespace sys
