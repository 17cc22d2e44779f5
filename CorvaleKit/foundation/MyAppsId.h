#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/MyAppsIssue.h"
#include "System/Foundation/TypedDefaults.h"

namespace corvale {

// How a product's promotion card is laid out.
enum class MyAppsCardForm { standard, singleScreenshot };

// The maker's product catalogue. The raw value of a product is its numeric store identifier
// (ten digits); `unset`, last, is 0. Each product carries what its promotion card shows.
class MyAppsId {
public:
    enum Value : std::int64_t {
        lumeno = 6472015384,
        quillet = 6450812297,
        pavisto = 6461178420,
        tessary = 6447302956,
        ondrell = 6458843170,
        marquin = 6469921038,
        velloq = 6443567719,
        nimbrel = 6476630152,
        unset = 0,
    };

    constexpr MyAppsId(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // 0 gives `unset`, a product's identifier that product, anything else nullopt.
    static std::optional<MyAppsId> fromRawValue(std::int64_t rawValue);
    constexpr std::int64_t rawValue() const { return value_; }
    // The nine cases in declaration order, `unset` last.
    static const std::vector<MyAppsId>& allCases();

    // An emoji, a blank and the product's name; "⚠️ Unset" for `unset`.
    std::string description() const;

    // The catalogue's columns; empty (or standard, or nullopt) for `unset`.
    std::string cardName() const;
    std::string icon() const;                      // "appIcon_<word>", a PNG of the kit bundle
    std::vector<std::string> screenshots() const;  // "md-<word>-<n>", WebP files of the kit bundle
    std::string subtitleKey() const;               // "maText<Name>SubTitle"
    std::string featuresKey() const;               // "maText<Name>Features"
    // The subtitle and feature texts, each looked up once and kept.
    const std::string& subtitleText() const;
    const std::string& featuresText() const;
    MyAppsCardForm cardForm() const;
    std::optional<MyAppsIssue> issue() const;

private:
    Value value_;
};

}  // namespace corvale

template <>
struct std::hash<corvale::MyAppsId> {
    std::size_t operator()(corvale::MyAppsId id) const noexcept {
        return std::hash<std::int64_t>{}(id.rawValue());
    }
};

// Kept in user defaults as its raw value.
template <>
struct sys::DefaultsValue<corvale::MyAppsId> {
    static sys::PropertyList toPropertyList(corvale::MyAppsId id) { return id.rawValue(); }
    static std::optional<corvale::MyAppsId> fromPropertyList(const sys::PropertyList& stored) {
        const auto raw = stored.asInteger();
        return raw ? corvale::MyAppsId::fromRawValue(*raw) : std::nullopt;
    }
};
