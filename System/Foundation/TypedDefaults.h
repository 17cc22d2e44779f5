#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "System/Foundation/Data.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/PropertyList.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"

namespace sys {

// How a value of type T is kept in user defaults. Specialised below for the property-list
// types; a type of one's own (an enumeration kept as its raw value, say) adds its own
// specialisation with the same two members.
template <class T>
struct DefaultsValue;

template <>
struct DefaultsValue<bool> {
    static PropertyList toPropertyList(bool value) { return value; }
    static std::optional<bool> fromPropertyList(const PropertyList& stored);
};

template <>
struct DefaultsValue<std::int64_t> {
    static PropertyList toPropertyList(std::int64_t value) { return value; }
    static std::optional<std::int64_t> fromPropertyList(const PropertyList& stored);
};

template <>
struct DefaultsValue<double> {
    static PropertyList toPropertyList(double value) { return value; }
    static std::optional<double> fromPropertyList(const PropertyList& stored) {
        return stored.asDouble();
    }
};

template <>
struct DefaultsValue<std::string> {
    static PropertyList toPropertyList(const std::string& value) { return value; }
    static std::optional<std::string> fromPropertyList(const PropertyList& stored) {
        return stored.asString();
    }
};

template <>
struct DefaultsValue<Data> {
    static PropertyList toPropertyList(const Data& value) { return value; }
    static std::optional<Data> fromPropertyList(const PropertyList& stored) { return stored.asData(); }
};

template <>
struct DefaultsValue<Date> {
    static PropertyList toPropertyList(Date value) { return value; }
    static std::optional<Date> fromPropertyList(const PropertyList& stored) { return stored.asDate(); }
};

// A file URL is kept as its path, any other URL as its text, as UserDefaults::setURL does.
template <>
struct DefaultsValue<URL> {
    static PropertyList toPropertyList(const URL& value);
    static std::optional<URL> fromPropertyList(const PropertyList& stored);
};

// A typed key of a user-defaults domain: its name, its value type and its default. The
// default is registered in the domain when the key is made, so a plain read of the name sees
// it too; declare each key once, as a function-local static, and it registers exactly once
// however many threads reach it first. Reads answer the stored value when it has the key's
// type, else the default.
template <class T>
class DefaultsKey {
public:
    // `suite` null: the standard user defaults, looked up at each use.
    DefaultsKey(std::string name, T defaultValue, UserDefaults* suite = nullptr)
        : name_(std::move(name)), default_(std::move(defaultValue)), suite_(suite) {
        registerDefault();
    }

    const std::string& name() const { return name_; }
    const T& defaultValue() const { return default_; }
    UserDefaults& suite() const { return suite_ ? *suite_ : UserDefaults::standard(); }

    T value() const {
        const auto stored = suite().objectForKey(name_);
        if (!stored) {
            // The standard defaults start again after a reset (tests do it); registration is
            // in memory only, so put the default back where it went missing.
            registerDefault();
            return default_;
        }
        return DefaultsValue<T>::fromPropertyList(*stored).value_or(default_);
    }
    void set(const T& value) const {
        suite().setObject(DefaultsValue<T>::toPropertyList(value), name_);
    }
    // Forgets the stored value; reads answer the default again.
    void reset() const { suite().removeObjectForKey(name_); }

private:
    void registerDefault() const {
        suite().registerDefaults({{name_, DefaultsValue<T>::toPropertyList(default_)}});
    }

    std::string name_;
    T default_;
    UserDefaults* suite_;
};

// A key whose value may be absent: it has no default and registers nothing.
template <class T>
class DefaultsKey<std::optional<T>> {
public:
    explicit DefaultsKey(std::string name, UserDefaults* suite = nullptr)
        : name_(std::move(name)), suite_(suite) {}

    const std::string& name() const { return name_; }
    UserDefaults& suite() const { return suite_ ? *suite_ : UserDefaults::standard(); }

    std::optional<T> value() const {
        const auto stored = suite().objectForKey(name_);
        if (!stored) return std::nullopt;
        return DefaultsValue<T>::fromPropertyList(*stored);
    }
    // Storing nullopt removes the key.
    void set(const std::optional<T>& value) const {
        if (value) suite().setObject(DefaultsValue<T>::toPropertyList(*value), name_);
        else suite().removeObjectForKey(name_);
    }
    void reset() const { suite().removeObjectForKey(name_); }

private:
    std::string name_;
    UserDefaults* suite_;
};

}  // namespace sys
