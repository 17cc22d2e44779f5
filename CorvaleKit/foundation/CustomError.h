#pragma once

#include <optional>
#include <string>

#include "System/Foundation/Error.h"

namespace corvale {

// The error of the public-IP lookup: a transport error, an empty answer, or an answer
// that is not UTF-8 text.
class CustomError : public sys::Error {
public:
    enum class Kind { error, noData, undecodeable };
    static constexpr const char* domainName = "CorvaleKit.CustomError";

    static CustomError error(sys::ErrorPtr underlying) { return CustomError(Kind::error, std::move(underlying)); }
    static CustomError noData() { return CustomError(Kind::noData, nullptr); }
    static CustomError undecodeable() { return CustomError(Kind::undecodeable, nullptr); }

    Kind kind() const { return kind_; }
    // The transport error of the `error` kind; null for the others.
    const sys::ErrorPtr& underlying() const { return underlying_; }

    std::optional<std::string> errorDescription() const {
        switch (kind_) {
            case Kind::error: return underlying_ ? underlying_->localizedDescription() : std::string();
            case Kind::noData: return "No data response.";
            case Kind::undecodeable: return "Data undecodeable.";
        }
        return std::nullopt;
    }
    std::string localizedDescription() const override { return errorDescription().value_or(""); }

private:
    CustomError(Kind kind, sys::ErrorPtr underlying)
        : sys::Error(domainName, static_cast<long>(kind)), kind_(kind), underlying_(std::move(underlying)) {}

    Kind kind_;
    sys::ErrorPtr underlying_;
};

}  // namespace corvale
